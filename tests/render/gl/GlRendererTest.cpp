// The GL ES renderer and the window on a real context: SDL's offscreen driver with Mesa's software GL (no
// X server). Pixels are read back and checked by properties: what covers what, colours in regions.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/RenderBackend.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/EventPump.h"
#include "platform/sdl/Window.h"
#include "platform/ui/GraphicsUIRenderer.h"
#include "support/TestEnv.h"

namespace {

// Level strip of the test: grey from the red channel of an R8 level texture, opacity "_MainAlpha".
constexpr const char* kLevelShader = R"(
#ifdef VERTEX
uniform mat4 _MVP;
in vec3 _Position;
in vec2 _UV;
out vec2 uv;
void main() { uv = _UV; gl_Position = _MVP * vec4(_Position, 1.0); }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _MainAlpha;
in vec2 uv;
out vec4 fragColor;
void main() {
    float level = texture(_MainTex, vec2(uv.x, 0.5)).r;
    fragColor = vec4(level, level, level, _MainAlpha);
}
#endif
)";

constexpr int kWidth = 270, kHeight = 480;

class GlRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        opened_ = Window::Open({"Talomir test", kWidth, kHeight, true});
    }
    static void TearDownTestSuite() { Window::Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        Shader::RegisterSource("TestLevel", kLevelShader);
        Window::AttachTo(scene_);
        // Reads the finished frame just before it is presented.
        scene_.slots.present.insert(scene_.slots.present.begin(),
                                    [this] { frame_ = ScreenCapture::CaptureAsTexture(); });
    }
    void TearDown() override { scene_.Teardown(); }

    // The colour at a pixel of the last frame.
    glm::vec4 At(int x, int y) const { return frame_->GetPixel(x, y); }
    glm::vec4 At(const Camera* cam, glm::vec3 world) const {
        const glm::vec3 p = cam->WorldToScreenPoint(world);
        return At(int(p.x), int(p.y));
    }
    Camera* AddCamera(const std::string& name, Rect rect, float depth, glm::vec4 background) {
        GameObject* o = scene_.CreateObject(name);
        o->transform()->localPosition = {0, 0, -5};
        auto* cam = o->AddComponent<Camera>();
        cam->rect = rect;
        cam->depth = depth;
        cam->backgroundColor = background;
        // A full-screen camera under the band only clears.
        if (depth < 0) cam->cullingMask = 0;
        return cam;
    }
    std::shared_ptr<Material> Unlit(glm::vec4 color, int queue, BlendMode blend) {
        auto m = Material::Create("Unlit");
        m->SetColor(color);
        m->renderQueue = queue;
        m->blend = blend;
        return m;
    }

    static inline bool opened_ = false;
    Scene scene_;
    std::shared_ptr<Texture2D> frame_;
};

void ExpectColor(glm::vec4 got, glm::vec3 want, const char* where) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3.f / 255.f) << where << " channel " << i;
}

}  // namespace

TEST_F(GlRender, QuadsLayerByRenderOrderBlendAndStayInsideTheCameraBand) {
    AddCamera("Background", {0, 0, 1, 1}, -1, {0, 0.5f, 0, 1});
    Camera* band = AddCamera("Band", {0, 0.5f, 1, 0.4f}, 0, {0, 0, 0, 1});
    band->orthographic = true;
    band->orthographicSize = 1;

    // Four columns of levels 0, 64, 128, 255 across a strip two units wide.
    auto level = Texture2D::Create(4, 1, TextureFormat::R8);
    level->filterMode = FilterMode::Point;
    const float levels[] = {0.f, 64 / 255.f, 128 / 255.f, 1.f};
    for (int i = 0; i < 4; ++i) level->SetPixel(i, 0, {levels[i], 0, 0, 0});
    level->Apply();
    auto strip = Material::Create("TestLevel");
    strip->SetMainTexture(level);
    strip->SetFloat("_MainAlpha", 1.f);
    strip->SetFloat("_UnusedByTheShader", 3.f);
    strip->renderQueue = 3000;
    strip->blend = BlendMode::Alpha;
    auto* stripQuad = MeshRenderer::CreateQuad(scene_, "strip", nullptr, strip);
    stripQuad->transform()->localScale = {2, 1, 1};

    // Half-transparent blue over the lower middle, farther away but in a later render queue.
    auto blue = Unlit({0, 0, 1, 0.5f}, 3001, BlendMode::Alpha);
    auto* blueQuad = MeshRenderer::CreateQuad(scene_, "blue", nullptr, blue);
    blueQuad->transform()->localPosition = {0, -0.25f, 1};
    blueQuad->transform()->localScale = {1, 0.5f, 1};

    LogCapture log;
    scene_.Frame(1 / 60.f);
    ASSERT_TRUE(frame_);
    ASSERT_EQ(frame_->width(), kWidth);

    // The strip's columns show their levels.
    for (int i = 0; i < 4; ++i)
        ExpectColor(At(band, {-0.75f + 0.5f * i, 0.4f, 0}), glm::vec3(levels[i]), "column");
    // The blue quad lies over the strip, half blended.
    ExpectColor(At(band, {-0.25f, -0.25f, 0}), glm::vec3(0.5f * levels[1]) + glm::vec3(0, 0, 0.5f),
                "overlap");
    // Inside the band beside the strip: the band's clear colour; outside the band: the background's.
    ExpectColor(At(band, {1.3f, 0, 0}), {0, 0, 0}, "band");
    const RectInt r = band->pixelRect();
    ExpectColor(At(kWidth / 2, r.y - 2), {0, 0.5f, 0}, "below the band");
    ExpectColor(At(kWidth / 2, r.y + r.height + 2), {0, 0.5f, 0}, "above the band");
    // The strip is cut at the band's edges: it is taller (2 units high band, quad 1) so check a taller one.
    stripQuad->transform()->localScale = {2, 5, 1};
    scene_.Frame(1 / 60.f);
    const int column3 = int(band->WorldToScreenPoint({0.75f, 0, 0}).x);
    ExpectColor(At(column3, r.y + r.height - 2), glm::vec3(levels[3]), "band top inside");
    ExpectColor(At(column3, r.y + r.height + 2), {0, 0.5f, 0}, "band top outside");

    // Swapped render orders: the opaque-looking strip now covers the blue quad.
    stripQuad->transform()->localScale = {2, 1, 1};
    blue->renderQueue = 2999;
    // One column changes and is uploaded alone.
    level->SetPixel(1, 0, {1, 0, 0, 0});
    level->Apply();
    scene_.Frame(1 / 60.f);
    ExpectColor(At(band, {-0.25f, -0.25f, 0}), {1, 1, 1}, "strip over blue");
    ExpectColor(At(band, {-0.75f, 0.4f, 0}), {0, 0, 0}, "column 0 unchanged");
    ExpectColor(At(band, {0.25f, -0.4f, 0}), glm::vec3(levels[2]), "strip over blue, column 2");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(GlRender, BrokenShaderLogsTheDriverMessageAndTheRestStillDraws) {
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 0, 1});
    Shader::RegisterSource("TestBroken",
                           "#ifdef VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n"
                           "#ifdef FRAGMENT\nout vec4 c; void main() { c = vec4(1); }\n#endif\n");
    auto broken = Material::Create("TestBroken");
    MeshRenderer::CreateQuad(scene_, "broken", nullptr, broken)->transform()->localPosition = {-0.6f, 0, 0};
    auto* good =
        MeshRenderer::CreateQuad(scene_, "good", nullptr, Unlit({1, 0, 0, 1}, 2000, BlendMode::Opaque));
    good->transform()->localPosition = {0.6f, 0, 0};
    LogCapture log;
    scene_.Frame(1 / 60.f);
    scene_.Frame(1 / 60.f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Shader \"TestBroken\" (vertex) failed to compile"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "undefinedThing"));  // the driver's own words
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "logged once, not every frame";
    const Camera* cam = Camera::AllCameras(scene_)[0];
    ExpectColor(At(cam, {0.6f, 0, 0}), {1, 0, 0}, "good quad");

    // A shader without any source says where it looked.
    MeshRenderer::CreateQuad(scene_, "missing", nullptr, Material::Create("NoSuchShader"));
    scene_.Frame(1 / 60.f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Shader \"NoSuchShader\": no source at"));
}

TEST_F(GlRender, GlErrorGivesAnErrorLineWithTheDriversMessage) {
    LogCapture log;
    glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM
    scene_.Frame(1 / 60.f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GL")) << "no line for a GL error";
    bool message = false;
    for (const auto& line : log.Lines()) message |= line.text.size() > 12 && line.level == LogLevel::Error;
    EXPECT_TRUE(message);
    // Drawing goes on afterwards.
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 1, 1});
    scene_.Frame(1 / 60.f);
    ExpectColor(At(5, 5), {0, 0, 1}, "after the error");
}

TEST_F(GlRender, RenderTargetsBlitsAndScreenReadback) {
    AddCamera("Cam", {0, 0, 1, 1}, 0, {1, 0, 0, 1});
    // An end-of-frame copy of the screen into an RGB texture, as the blur overlay's mirror does.
    std::shared_ptr<Texture2D> mirror = Texture2D::Create(kWidth, kHeight, TextureFormat::RGB8);
    scene_.slots.present.insert(scene_.slots.present.begin(), [&] {
        mirror->ReadPixels({0, 0, kWidth, kHeight}, 0, 0);
        mirror->Apply();
    });
    scene_.Frame(1 / 60.f);
    ExpectColor(mirror->GetPixel(10, 10), {1, 0, 0}, "mirror");

    // Plain scaled copy into a pooled half-size target, then through a material that tints it.
    auto half = RenderTexture::GetTemporary(kWidth / 2, kHeight / 2);
    Graphics::Blit(mirror, half.get());
    auto bytes = half->ReadBack();
    ASSERT_EQ(bytes.size(), size_t(kWidth / 2 * kHeight / 2 * 4));
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    auto tint = Unlit({0.5f, 1, 1, 1}, 2000, BlendMode::Opaque);
    auto quarter = RenderTexture::GetTemporary(kWidth / 4, kHeight / 4);
    Graphics::Blit(half, quarter.get(), tint.get());
    bytes = quarter->ReadBack();
    EXPECT_NEAR(bytes[0], 128, 2);  // red times the tint's 0.5
    EXPECT_EQ(bytes[1], 0);
    EXPECT_FALSE(tint->HasProperty("_MainTex"));
    RenderTexture::ReleaseTemporary(half);
    RenderTexture::ReleaseTemporary(quarter);

    // A camera rendering into a target, shown on the screen through a quad.
    auto target = RenderTexture::Create(64, 64, true);
    Camera* offscreen = AddCamera("Offscreen", {0, 0, 1, 1}, -5, {0, 0, 1, 1});
    offscreen->targetTexture = target;
    // It looks away from the quad that shows its target, so it never samples what it draws into.
    offscreen->transform()->localPosition = {0, 0, 20};
    auto show = Unlit({1, 1, 1, 1}, 2000, BlendMode::Opaque);
    show->SetMainTexture(target);
    auto* screenQuad = MeshRenderer::CreateQuad(scene_, "screen", nullptr, show);
    screenQuad->transform()->localPosition = {0, 0, 10};
    scene_.Frame(1 / 60.f);
    const Camera* cam = Camera::AllCameras(scene_)[1];
    EXPECT_EQ(cam->gameObject()->name, "Cam");
    ExpectColor(At(cam, {0, 0, 10}), {0, 0, 1}, "target shown on the screen");
}

TEST_F(GlRender, EmptyTexturesDrawNothingAndDoNotFail) {
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 0, 1});
    auto empty = Texture2D::Create(0, 1, TextureFormat::R8);
    empty->Apply();
    auto m = Unlit({1, 1, 1, 1}, 2000, BlendMode::Opaque);
    m->SetMainTexture(empty);
    MeshRenderer::CreateQuad(scene_, "empty", nullptr, m);
    LogCapture log;
    scene_.Frame(1 / 60.f);
    ExpectColor(At(kWidth / 2, kHeight / 2), {0, 0, 0}, "nothing drawn");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(GlRender, ResourcesMadeBeforeTheWindowReopensDrawOnTheNewContext) {
    auto texture = Texture2D::Create(2, 2, TextureFormat::RGB8);
    texture->Fill({1, 0, 1, 1});
    texture->Apply();
    auto material = Unlit({1, 1, 1, 1}, 2000, BlendMode::Opaque);
    material->SetMainTexture(texture);
    for (int round = 0; round < 3; ++round) {
        Scene scene;
        Window::AttachTo(scene);
        std::shared_ptr<Texture2D> frame;
        scene.slots.present.insert(scene.slots.present.begin(),
                                   [&] { frame = ScreenCapture::CaptureAsTexture(); });
        scene.CreateObject("Cam")->AddComponent<Camera>()->transform()->localPosition = {0, 0, -1};
        MeshRenderer::CreateQuad(scene, "quad", nullptr, material);
        scene.Frame(1 / 60.f);
        ExpectColor(frame->GetPixel(kWidth / 2, kHeight / 2), {1, 0, 1}, "quad after reopening");
        scene.Teardown();
        Window::Close();
        ASSERT_TRUE(Window::Open({"Talomir test", kWidth, kHeight, true}));
    }
}

TEST_F(GlRender, ContextIsGlesAndOffersComputeShaders) {
    EXPECT_TRUE(Window::isGles());
    EXPECT_TRUE(Graphics::backend().supportsCompute());
    EXPECT_STREQ(Graphics::backend().name(), "OpenGL ES");
}

TEST_F(GlRender, EveryShaderOfTheAssetsCompilesAndDraws) {
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 0, 1});
    auto level = Texture2D::Create(16, 1, TextureFormat::R8);
    level->Fill({0.5f, 0, 0, 0});
    level->Apply();
    int shaders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testenv::SourceDir() / "assets/shaders")) {
        if (entry.path().extension() != ".glsl") continue;
        auto m = Material::Create(entry.path().stem().string());
        m->SetMainTexture(level);
        m->SetColor({1, 1, 1, 1});
        m->SetFloat("_MainAlpha", 1);
        m->blend = BlendMode::Alpha;
        MeshRenderer::CreateQuad(scene_, entry.path().stem().string(), nullptr, m);
        ++shaders;
    }
    EXPECT_GE(shaders, 7);
    LogCapture log;
    scene_.Frame(1 / 60.f);
    for (const auto& line : log.Lines()) ADD_FAILURE() << line.text;
}

TEST_F(GlRender, StripShaderDimsOutsideItsRangeAndShowsThePlaybackMarker) {
    Camera* cam = AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 0, 1});
    cam->orthographic = true;
    cam->orthographicSize = 1;
    auto level = Texture2D::Create(8, 1, TextureFormat::R8);
    level->filterMode = FilterMode::Point;
    level->Fill({1, 0, 0, 0});
    level->Apply();
    auto strip = Material::Create("SamplesGraph");
    strip->SetMainTexture(level);
    strip->SetColor({0x38 / 255.f, 0xE1 / 255.f, 1.f, 1.f});
    strip->SetFloat("_MainAlpha", 1);
    strip->SetFloat("_SegmentStart", 0.5f);
    strip->SetFloat("_SegmentEnd", 1.f);
    strip->SetFloat("_PlaybackValue", 0.5f);  // the marker at three quarters of the width
    strip->SetFloat("_SliderAlpha", 1);
    strip->blend = BlendMode::Premultiplied;
    MeshRenderer::CreateQuad(scene_, "strip", nullptr, strip)->transform()->localScale = {1.6f, 0.4f, 1};
    scene_.Frame(1 / 60.f);
    const glm::vec4 dim = At(cam, {-0.4f, 0, 0}), lit = At(cam, {0.2f, 0, 0});
    // The marker is a line about a pixel wide: the whitest pixel near its place.
    const glm::vec3 m = cam->WorldToScreenPoint({0.4f, 0, 0});
    glm::vec4 marker(0.f);
    for (int dx = -2; dx <= 2; ++dx)
        if (At(int(m.x) + dx, int(m.y)).r > marker.r) marker = At(int(m.x) + dx, int(m.y));
    EXPECT_NEAR(dim.b / lit.b, 0.35f, 0.03f);
    EXPECT_GT(lit.g, 0.8f);
    ExpectColor(marker, {1, 1, 1}, "marker");
    // A quiet strip is a thin line: above its middle the band's clear colour shows.
    level->Fill({0, 0, 0, 0});
    level->Apply();
    scene_.Frame(1 / 60.f);
    ExpectColor(At(cam, {0.2f, 0.1f, 0}), {0, 0, 0}, "above a silent strip");
    EXPECT_GT(At(cam, {0.2f, 0, 0}).b, 0.3f);
}

// The strip draws its halo in its own pass, as a glow quad of its own (twice as high, a little behind it)
// drawn additively under it would: the same pixels through the strip, above and below it where the halo
// reaches past the strip's rectangle, and at its dimmed part, seen in perspective from off its centre.
TEST_F(GlRender, StripShaderDrawsItsGlowAsTheGlowQuadBehindItWould) {
    Camera* cam = AddCamera("Cam", {0, 0, 1, 1}, 0, {0.08f, 0.11f, 0.25f, 1});
    cam->transform()->localPosition = {0.1f, 0.1f, -1.2f};
    cam->fieldOfView = 60.f;
    auto level = Texture2D::Create(16, 1, TextureFormat::R8);
    level->filterMode = FilterMode::Point;
    for (int i = 0; i < 16; ++i) level->SetPixel(i, 0, {0.4f + 0.6f * float((i * 5) % 16) / 15.f, 0, 0, 0});
    level->Apply();
    auto soft = Texture2D::Create(16, 1, TextureFormat::R8);
    soft->filterMode = FilterMode::Bilinear;
    soft->SetPixelData(level->data());
    soft->Apply();
    const glm::vec4 glowColor{0x1F / 255.f, 0xA8 / 255.f, 0xD6 / 255.f, 1.f};

    auto strip = Material::Create("SamplesGraph");
    strip->SetMainTexture(level);
    strip->SetColor({0x38 / 255.f, 0xE1 / 255.f, 1.f, 1.f});
    strip->SetFloat("_MainAlpha", 1);
    strip->SetFloat("_SegmentStart", 0.4f);
    strip->SetFloat("_SegmentEnd", 0.75f);
    strip->blend = BlendMode::Premultiplied;
    strip->renderQueue = 3002;
    MeshRenderer* main = MeshRenderer::CreateQuad(scene_, "strip", nullptr, strip);
    main->transform()->localScale = {1.6f, 0.4f, 1};

    // The glow quad of its own, drawn first and added to the sky.
    auto glow = Material::Create("SamplesGraphGlow");
    glow->SetMainTexture(soft);
    glow->SetColor(glowColor);
    glow->SetFloat("_MainAlpha", 1);
    glow->SetFloat("_SegmentStart", 0.4f);
    glow->SetFloat("_SegmentEnd", 0.75f);
    glow->blend = BlendMode::Additive;
    glow->renderQueue = 3001;
    MeshRenderer* back = MeshRenderer::CreateQuad(scene_, "glow", main->gameObject(), glow);
    back->transform()->localScale = {1, 2, 1};
    back->transform()->localPosition = {0, 0, 0.04f};

    // Columns across the strip's dimmed and lit parts, from below the halo to above it.
    auto column = [&] {
        std::vector<glm::vec4> out;
        for (float x = -0.2f; x <= 0.3f; x += 0.025f)
            for (float y = -0.45f; y <= 0.45f; y += 0.01f) out.push_back(At(cam, {x, y, 0}));
        return out;
    };
    scene_.Frame(1 / 60.f);
    const std::vector<glm::vec4> twoPasses = column();
    float aboveTwoPasses = 0;
    for (float x = -0.2f; x <= 0.3f; x += 0.01f)
        aboveTwoPasses = std::max(aboveTwoPasses, At(cam, {x, 0.21f, 0}).b);

    back->SetEnabled(false);
    strip->SetTexture("_GlowTex", soft);
    strip->SetColor("_GlowColor", glowColor);
    strip->SetFloat("_GlowAlpha", 1);
    strip->SetFloat("_GlowSegmentStart", 0.4f);
    strip->SetFloat("_GlowSegmentEnd", 0.75f);
    strip->SetVector("_GlowScale", {1, 2, 1, 0});
    strip->SetVector("_GlowPosition", {0, 0, 0.04f, 0});
    scene_.Frame(1 / 60.f);
    const std::vector<glm::vec4> onePass = column();

    // The same strip as a row of five pieces of unequal widths, each cut to a height that still holds
    // its halo (the vertex colour's x and y: the reach of the bars and of the halo): the same pixels,
    // no seams between the pieces.
    auto pieces = std::make_shared<Mesh>();
    const float edges[] = {0.f, 0.15f, 0.4f, 0.5f, 0.8f, 1.f};
    for (int p = 0; p < 5; ++p) {
        const auto first = uint32_t(pieces->vertices.size());
        const glm::vec4 reach(1.f, p % 2 ? 0.8f : 1.f, 0.f, 1.f);
        for (const glm::vec2 uv : {glm::vec2(edges[p], 0.f), glm::vec2(edges[p + 1], 0.f),
                                   glm::vec2(edges[p + 1], 1.f), glm::vec2(edges[p], 1.f)})
            pieces->vertices.push_back({glm::vec3(uv - 0.5f, 0.f), uv, reach});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) pieces->indices.push_back(first + k);
    }
    main->mesh = pieces;
    scene_.Frame(1 / 60.f);
    const std::vector<glm::vec4> asPieces = column();

    // The halo shows above the strip's own rectangle (it ends at y = 0.2).
    EXPECT_GT(aboveTwoPasses, 0.25f + 4.f / 255.f);
    for (const auto* drawn : {&onePass, &asPieces}) {
        SCOPED_TRACE(drawn == &onePass ? "one quad" : "pieces");
        ASSERT_EQ(drawn->size(), twoPasses.size());
        for (size_t i = 0; i < drawn->size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR((*drawn)[i][c], twoPasses[i][c], 3.f / 255.f)
                    << "sample " << i << " channel " << c;
    }
}

TEST_F(GlRender, TheLoopCapsItsRateAndClosingTheWindowRunsTheQuitHooks) {
    struct Counter : Component {
        int frames = 0;
        bool quit = false;
        void Update() override {
            if (++frames == 6) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        }
        void OnApplicationQuit() override { quit = true; }
    };
    auto* counter = scene_.CreateObject("counter")->AddComponent<Counter>();
    Time::SetTargetFrameRate(20);
    const auto start = std::chrono::steady_clock::now();
    Window::RunGameLoop(scene_);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Time::SetTargetFrameRate(60);
    EXPECT_TRUE(counter->quit);
    // The quit event is pumped in the 7th frame's input, that frame still runs, then the loop ends.
    EXPECT_EQ(counter->frames, 7);
    EXPECT_GE(seconds, 6 * 0.05 - 0.01) << "seven frames at 20 fps take at least six intervals";
}

// UI images whose sides are powers of two are lengthened in their texture (a software driver builds a
// shader variant of its own for those): stretched, cut and tinted, each draws as its pixels uploaded
// unchanged do. Cases: both sides a power of two, one side, a single pixel, neither side, and part of an
// image.
TEST_F(GlRender, PaddedUIImagesDrawAsTheirOwnPixelsWould) {
    struct Case {
        int width, height;
        glm::vec2 uvMin, uvMax;
    };
    const Case cases[] = {{4, 4, {0, 0}, {1, 1}},      {2, 8, {0, 0}, {1, 1}},  {1, 1, {0, 0}, {1, 1}},
                          {5, 3, {0, 0}, {1, 1}},      {16, 5, {0, 0}, {1, 1}}, {4, 4, {0.25f, 0}, {1, 0.5f}},
                          {8, 2, {0.5f, 0.5f}, {1, 1}}};
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 0, 0, 1});
    GraphicsUIRenderer ui;
    UIDrawList list;
    list.screen = {float(kWidth), float(kHeight)};
    scene_.slots.renderUI.push_back([&] { ui.Draw(list); });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto image = std::make_shared<UIImageData>(c.width, c.height);
        auto own = Texture2D::Create(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t px[4] = {uint8_t(37 * x + 91 * y), uint8_t(255 - 53 * x),
                                       uint8_t(200 * ((x + y) & 1)), uint8_t(255 - 20 * y)};
                std::memcpy(&image->rgba[(size_t(y) * size_t(c.width) + size_t(x)) * 4], px, 4);
                own->SetPixel(x, c.height - 1 - y, glm::vec4(px[0], px[1], px[2], px[3]) / 255.f);
            }
        own->Apply(false);
        const auto quad = [&](glm::vec2 at) {
            UIQuad q;
            const glm::vec2 size(101.f, 77.f);
            q.corners[0] = at;
            q.corners[1] = at + glm::vec2(0, size.y);
            q.corners[2] = at + size;
            q.corners[3] = at + glm::vec2(size.x, 0);
            q.uvMin = c.uvMin;
            q.uvMax = c.uvMax;
            q.color = {1.f, 0.9f, 0.8f, 0.9f};
            return q;
        };
        list.quads = {quad({10.3f, 20.6f}), quad({140.3f, 20.6f})};
        list.quads[0].image = image;
        list.quads[1].texture = own;
        scene_.Frame(1 / 60.f);
        float worst = 0, brightest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 5; x < 120; ++x) {
                const glm::vec4 a = At(x, y), b = At(x + 130, y);
                for (int i = 0; i < 3; ++i) {
                    worst = std::max(worst, std::abs(a[i] - b[i]));
                    brightest = std::max(brightest, a[i]);
                }
            }
        EXPECT_LE(worst, 1.5f / 255.f);
        EXPECT_GT(brightest, 0.5f) << "the image was not drawn";
    }
}

// The player's screenshot (what the game does on F12): saved at the end of the frame and told; a second
// one gets a name of its own.
TEST_F(GlRender, APlayersScreenshotIsSavedIntoThePicturesFolderAndTold) {
    AddCamera("Cam", {0, 0, 1, 1}, 0, {0, 1, 0, 1});
    const auto dir = testenv::FreshDir("shots");
    setenv("XDG_PICTURES_DIR", dir.c_str(), 1);
    std::vector<std::string> told;
    ScreenCapture::onTakenByKey = [&](const std::string& path) { told.push_back(path); };
    ScreenCapture::RequestForPlayer();
    scene_.Frame(1 / 60.f);
    ScreenCapture::RequestForPlayer();
    scene_.Frame(1 / 60.f);
    EXPECT_EQ(told.size(), 2u);
    // At rest a frame draws only what changed: a screenshot asked for then is a reason to draw, whether
    // the player asked (F12) or code did (a run's last frame).
    for (int i = 0; i < 3; ++i) scene_.Frame(1 / 60.f, FrameDraw::WhenChanged);
    ASSERT_FALSE(scene_.lastFrameDrew()) << "the scene never came to rest";
    ScreenCapture::RequestForPlayer();
    scene_.Frame(1 / 60.f, FrameDraw::WhenChanged);
    EXPECT_EQ(told.size(), 3u) << "the player's screenshot at rest was not taken";
    ScreenCapture::onTakenByKey = nullptr;
    const std::string before = Window::lastScreenshot();
    Window::RequestScreenshot();
    scene_.Frame(1 / 60.f, FrameDraw::WhenChanged);
    EXPECT_NE(Window::lastScreenshot(), before) << "a screenshot code asked for at rest was not taken";
    setenv("XDG_PICTURES_DIR", (testenv::Home() / "Pictures").c_str(), 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(entry.path().c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        EXPECT_EQ(px[1], 255);  // green
        stbi_image_free(px);
    }
    EXPECT_EQ(files, 4) << "a later screenshot overwrote an earlier one";
}

namespace {

// Tests of real window events: the offscreen driver keeps a window's GL surface at its first size, so a
// resize needs a window system. The test program runs such a test again in a child under xvfb-run.
class GlWindowXvfb : public GlRender {
  protected:
    static void SetUpTestSuite() {
        const char* flag = std::getenv("TALOMIR_UNDER_XVFB");
        underXvfb_ = flag && std::string(flag) == "1";
        if (!underXvfb_) return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        opened_ = Window::Open({"Talomir test", kWidth, kHeight, true});
    }
    void SetUp() override {
        if (underXvfb_) GlRender::SetUp();
    }
    void TearDown() override {
        if (underXvfb_) GlRender::TearDown();
    }
    static int RunSelfUnderXvfb(const std::string& test) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        return testenv::Shell(
            "TALOMIR_UNDER_XVFB=1 timeout -k 5 120 xvfb-run -a -s '-screen 0 1080x1920x24' '" + self +
            "' --gtest_filter=" + test);
    }
    // Resizes the window and waits (pumping events) until the drawable has the new size.
    static bool ResizeTo(glm::ivec2 size) {
        SDL_SetWindowSize(Window::sdlWindow(), size.x, size.y);
        for (int i = 0; i < 200; ++i) {
            EventPump::Pump();
            if (Screen::width() == size.x && Screen::height() == size.y) return true;
            SDL_Delay(10);
        }
        return false;
    }
    static inline bool underXvfb_ = false;
};

}  // namespace

TEST_F(GlWindowXvfb, ResizeKeepsTheViewInItsBandAndUndistorted) {
    if (!underXvfb_) {
        EXPECT_EQ(RunSelfUnderXvfb("GlWindowXvfb.ResizeKeepsTheViewInItsBandAndUndistorted"), 0);
        return;
    }
    AddCamera("Background", {0, 0, 1, 1}, -1, {0, 0, 0, 1});
    Camera* band = AddCamera("Band", {0, 0.5f, 1, 0.4f}, 0, {0.2f, 0.2f, 0.2f, 1});
    band->fieldOfView = 40;
    auto* square =
        MeshRenderer::CreateQuad(scene_, "square", nullptr, Unlit({1, 1, 0, 1}, 2000, BlendMode::Opaque));
    square->transform()->localScale = {0.5f, 0.5f, 1};

    // Width and height in pixels of the yellow square, through its centre, and the band's rows.
    auto measure = [&](int& w, int& h, int& bandBottom, int& bandTop) {
        const glm::vec3 c = band->WorldToScreenPoint({0, 0, 0});
        w = h = 0;
        for (int x = 0; x < frame_->width(); ++x) w += At(x, int(c.y)).b < 0.1f && At(x, int(c.y)).r > 0.9f;
        for (int y = 0; y < frame_->height(); ++y) h += At(int(c.x), y).b < 0.1f && At(int(c.x), y).r > 0.9f;
        bandBottom = bandTop = -1;
        for (int y = 0; y < frame_->height(); ++y)
            if (std::abs(At(2, y).r - 0.2f) < 0.02f) {
                if (bandBottom < 0) bandBottom = y;
                bandTop = y;
            }
    };
    scene_.Frame(1 / 60.f);
    int w0, h0, b0, t0;
    measure(w0, h0, b0, t0);
    EXPECT_GT(w0, 10);
    EXPECT_NEAR(w0, h0, 2);
    EXPECT_EQ(b0, kHeight / 2);
    EXPECT_NEAR(t0 + 1, kHeight * 0.9f, 1);

    for (glm::ivec2 size : {glm::ivec2(400, 400), glm::ivec2(200, 600)}) {
        ASSERT_TRUE(ResizeTo(size)) << "the window did not take the size " << size.x << "x" << size.y;
        scene_.Frame(1 / 60.f);
        ASSERT_EQ(frame_->width(), Screen::width());
        ASSERT_EQ(Screen::width(), size.x) << "the drawable follows the window";
        ASSERT_EQ(Screen::height(), size.y) << "the drawable follows the window";
        ASSERT_EQ(frame_->height(), size.y);
        int w, h, b, t;
        measure(w, h, b, t);
        EXPECT_NEAR(w, h, 2) << size.x << "x" << size.y;
        EXPECT_EQ(b, size.y / 2);
        EXPECT_NEAR(t + 1, size.y * 0.9f, 1);
        // The vertical field of view is kept: the square's height follows the band's height.
        EXPECT_NEAR(float(h) / float(t - b + 1), float(h0) / float(t0 - b0 + 1), 0.03f);
    }
}
