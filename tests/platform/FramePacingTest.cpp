// The frame loop at rest: what makes it draw, what lets it sleep, and that timed tasks still wake on time.
// Runs the window's pacing on the headless runtime's virtual clock (HeadlessRuntime::RunLoop).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Input.h"
#include "platform/Renderer.h"

namespace {

constexpr float kTick = 1.f / 60.f;
constexpr double kRest = 0.1;

// Moves its object for `movesLeft` frames (an animation nobody announces: the picture probe has to see it).
class Mover : public Component {
  public:
    int movesLeft = 0;
    void Update() override {
        if (movesLeft > 0) {
            --movesLeft;
            transform()->localPosition.x += 0.01f;
        }
    }
};

// A small scene: one camera over one quad, and the component the causes act on.
struct World {
    HeadlessRuntime rt{kTick};
    Camera* camera = nullptr;
    MeshRenderer* quad = nullptr;
    std::shared_ptr<Texture2D> texture = Texture2D::Create(2, 2);
    // Shown by a second quad; its pixels change by blits outside the cameras' pass (a blur's steps).
    std::shared_ptr<RenderTexture> target = RenderTexture::Create(4, 4, false);
    Mover* mover = nullptr;
    std::vector<double> woke;  // game times at which a timed task resumed

    World() {
        Graphics::InstallHeadless();
        rt.Load([&](Scene& s) {
            Graphics::AttachTo(s);
            Input::Install(s);
            camera = s.CreateObject("Camera")->AddComponent<Camera>();
            camera->transform()->localPosition = {0.f, 0.f, -5.f};
            auto material = Material::Create("Unlit");
            material->SetMainTexture(texture);
            quad = MeshRenderer::CreateQuad(s, "Quad", nullptr, material);
            mover = quad->gameObject()->AddComponent<Mover>();
            auto shown = Material::Create("Unlit");
            shown->SetMainTexture(target);
            MeshRenderer::CreateQuad(s, "Shown", nullptr, shown)->transform()->localPosition.y = 1.f;
        });
    }
    uint64_t drawn() { return rt.scene().drawnFrames(); }
};

struct Cause {
    const char* name;
    std::function<void(World&)> make;
    // The virtual time within which the next frame must draw: at once (one tick) for what announces
    // itself, within the rest probe for what only the picture shows.
    double within;
};

}  // namespace

TEST(FramePacing, ASecondAtRestDrawsNoFrameAndEachChangeDrawsTheNextOne) {
    const std::vector<Cause> causes = {
        {"a redraw request", [](World& w) { w.rt.scene().RequestRedraw(); }, kTick},
        {"a redraw request from another thread",
         [](World&) { std::thread([] { Scene::RequestRedrawFromAnyThread(); }).join(); }, kTick},
        {"a key press", [](World&) { Input::QueueKeyDown(KeyCode::Space); }, kTick},
        {"a pointer move",
         [](World&) {
             Input::QueuePointerMove({10.f, 20.f});
         },
         kTick},
        {"an object shown or hidden", [](World& w) { w.quad->gameObject()->SetActive(false); }, kTick},
        {"a frame task that animates",
         [](World& w) {
             w.mover->StartTask([](Mover* m) -> Task {
                 for (int i = 0; i < 10; ++i) {
                     m->transform()->localScale.y += 0.1f;
                     co_await NextFrame{};
                 }
             }(w.mover));
         },
         kTick},
        {"an animation in an update", [](World& w) { w.mover->movesLeft = 20; }, kRest + kTick},
        {"a material's colour",
         [](World& w) {
             w.quad->material->SetColor({1.f, 0.f, 0.f, 1.f});
         },
         kRest + kTick},
        {"a texture's new pixels",
         [](World& w) {
             w.texture->Fill(glm::vec4(1.f));
             w.texture->Apply();
         },
         kRest + kTick},
        {"a blit into a target that is shown", [](World& w) { Graphics::Blit(w.texture, w.target.get()); },
         kRest + kTick},
        {"a camera's background",
         [](World& w) {
             w.camera->backgroundColor = {0.f, 0.f, 1.f, 1.f};
         },
         kRest + kTick},
        {"a resize",
         [](World&) { static_cast<HeadlessRenderer&>(Graphics::backend()).SetScreenSize(300, 200); },
         kRest + kTick},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        World w;
        w.rt.RunLoop(0.5f);
        const uint64_t settled = w.drawn();
        EXPECT_GE(settled, 1u);
        const double before = w.rt.scene().clock.realtimeSinceStartup;
        const uint64_t probes = w.rt.scene().clock.frameCount;
        const int presents = HeadlessRenderer::Installed()->presentCount();
        w.rt.RunLoop(1.f);
        EXPECT_EQ(w.drawn(), settled) << "a second at rest drew";
        // Frames still ran to look for changes, and showed nothing.
        EXPECT_GT(w.rt.scene().clock.frameCount, probes);
        EXPECT_EQ(HeadlessRenderer::Installed()->presentCount(), presents);
        EXPECT_NEAR(w.rt.scene().clock.realtimeSinceStartup - before, 1.0, 1e-6) << "the clocks kept time";

        cause.make(w);
        w.rt.RunLoop(float(cause.within));
        EXPECT_GT(w.drawn(), settled) << "the change drew no frame";
        // Once it is over the loop comes to rest again.
        w.rt.RunLoop(1.f);
        const uint64_t after = w.drawn();
        w.rt.RunLoop(1.f);
        EXPECT_EQ(w.drawn(), after) << "it did not come to rest";
    }
}

TEST(FramePacing, AnAnimationDrawsEveryFrameWhileItRuns) {
    World w;
    w.rt.RunLoop(0.5f);
    w.mover->movesLeft = 1000;
    w.rt.RunLoop(float(kRest));  // the probe finds it
    const uint64_t start = w.drawn();
    w.rt.RunLoop(1.f);
    EXPECT_GE(w.drawn() - start, 59u);
}

TEST(FramePacing, TimedTasksWakeTheRestingLoopOnTime) {
    World w;
    w.rt.RunLoop(0.5f);
    const double start = w.rt.scene().clock.time;
    // Longer than the rest probe, shorter, and on the real clock with the game's time scaled down.
    w.mover->StartTask([](World* world) -> Task {
        co_await Seconds{0.35f};
        world->woke.push_back(Time::time());
        co_await Seconds{0.05f};
        world->woke.push_back(Time::time());
        Time::SetTimeScale(0.5f);
        co_await RealSeconds{0.3f};
        world->woke.push_back(Time::time());
        co_await Seconds{0.2f};  // 0.4 s of real time at half speed
        world->woke.push_back(Time::time());
    }(&w));
    w.rt.RunLoop(2.f);
    const std::vector<double> due = {start + 0.35, start + 0.40, start + 0.40 + 0.15, start + 0.55 + 0.2};
    ASSERT_EQ(w.woke.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_GE(w.woke[i], due[i] - 1e-5) << "wait " << i << " ended early";
        EXPECT_LT(w.woke[i], due[i] + kTick) << "wait " << i << " ended a frame late";
    }
    Time::SetTimeScale(1.f);
}
