// The laboratory and the screen blur on a real GL context: SDL's offscreen driver with Mesa's software
// renderer. Pixels are read back and checked by properties.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "display/BlurEffect.h"
#include "lab/GraphicsBufferToTexture.h"
#include "lab/Compute.h"
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "support/TestEnv.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;

class GlLab : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        opened_ = Window::Open({"Talomir lab test", kWidth, kHeight, true});
    }
    static void TearDownTestSuite() { Window::Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        Canvas::SetScreenSize({0, 0});
        Window::AttachTo(scene_);
        scene_.slots.present.insert(scene_.slots.present.begin(),
                                    [this] { frame_ = ScreenCapture::CaptureAsTexture(); });
    }
    void TearDown() override {
        scene_.Teardown();
        DebugDraw::SetShown(false);
        RenderTexture::ClearTemporaryPool();
    }

    Camera* OrthoCamera(glm::vec4 background) {
        auto* camera = scene_.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5;
        camera->backgroundColor = background;
        camera->transform()->localPosition = {0, 0, -10};
        return camera;
    }
    void Quad(const std::string& name, glm::vec3 at, glm::vec3 scale, glm::vec4 colour) {
        auto m = Material::Create("Unlit");
        m->SetColor(colour);
        auto* q = MeshRenderer::CreateQuad(scene_, name, nullptr, m);
        q->transform()->localPosition = at;
        q->transform()->localScale = scale;
    }

    static inline bool opened_ = false;
    Scene scene_;
    std::shared_ptr<Texture2D> frame_;
};

float Red(const Texture2D& t, int x, int y) {
    return t.GetPixel(x, y).r;
}

}  // namespace

TEST_F(GlLab, AScreenshotAfterTheBlurShowsTheSceneWithSoftEdges) {
    BlurEffect* blur = nullptr;
    scene_.Load([&](Scene& s) {
        (void)s;
        OrthoCamera({0, 0, 0, 1});
        // A white square of 4 x 4 units on black: 192 pixels wide in this 270 x 480 view.
        Quad("Square", {0, 0, 0}, {4, 4, 1}, glm::vec4(1));
        GameObject* canvas = scene_.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* overlay = scene_.CreateObject("Blur", canvas);
        overlay->AddComponent<RectTransform>()->Fill();
        // Hidden until the capture: an overlay without a texture would cover the view in white.
        overlay->AddComponent<RawImage>()->SetEnabled(false);
        blur = overlay->AddComponent<BlurEffect>();
        blur->SetEnabled(false);
    });
    scene_.Frame(0.1f);
    ASSERT_TRUE(frame_);
    // Unblurred: the square's left edge (x = 135 - 96 = 39) is a hard step.
    EXPECT_LT(Red(*frame_, 36, 240), 0.02f);
    EXPECT_GT(Red(*frame_, 42, 240), 0.98f);

    LogCapture log;
    blur->StartBlurImage(1, 4, 2);
    for (int i = 0; i < 40 && blur->cor_Blur; ++i) scene_.Frame(0.1f);
    ASSERT_FALSE(blur->cor_Blur);
    scene_.Frame(0.1f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    const auto shot = frame_;
    Png::WriteReplacing(testenv::BinaryDir() / "lab-blur-screenshot.png", Png::Encode(*shot));

    // Across the edge the level now climbs over many pixels, darkened a little by the first pass.
    int between = 0;
    for (int x = 20; x < 60; ++x) {
        const float r = Red(*shot, x, 240);
        if (r > 0.05f && r < 0.8f) ++between;
    }
    EXPECT_GE(between, 8) << "a soft edge, not a step";
    EXPECT_GT(Red(*shot, 135, 240), 0.75f) << "the square's middle stays bright";
    EXPECT_LT(Red(*shot, 135, 240), 0.95f) << "darkened by the first pass";
    EXPECT_LT(Red(*shot, 5, 20), 0.05f) << "far corners stay black";
    // Grey: the colour channels blur alike.
    EXPECT_NEAR(shot->GetPixel(40, 240).g, Red(*shot, 40, 240), 2.f / 255);
}

TEST_F(GlLab, TheComputeShadersTextureMatchesItsFormula) {
    if (!Compute::Supported()) GTEST_SKIP() << "this context has no compute shaders";
    GraphicsBufferToTexture* test = nullptr;
    std::shared_ptr<Material> material;
    scene_.Load([&](Scene& s) {
        OrthoCamera({0, 0, 0, 1});
        material = Material::Create("Unlit");
        material->SetColor(glm::vec4(1));
        auto* quad = MeshRenderer::CreateQuad(s, "Compute", nullptr, material);
        test = quad->gameObject()->AddComponent<GraphicsBufferToTexture>();
        test->computeShader = ComputeShader::Find("GraphicsBufferToTexture");
    });
    LogCapture log;
    scene_.Frame(0.1f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    ASSERT_TRUE(test->texture);
    EXPECT_EQ(material->mainTexture(), test->texture);
    // (x / 255, y / 255, checker of 32-pixel squares, 1), to the nearest 8-bit level.
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const glm::vec4 want(float(x) / 255, float(y) / 255, float(((x / 32) + (y / 32)) & 1), 1);
            const glm::vec4 got = test->texture->GetPixel(x, y);
            for (int c = 0; c < 4; ++c)
                if (std::abs(got[c] - want[c]) > 0.5f / 255 + 1e-6f) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    // Destroying the component releases the buffer.
    auto buffer = test->graphicsBuffer;
    Destroy(test->gameObject());
    scene_.Frame(0.1f);
    EXPECT_FALSE(buffer->IsValid());
}

TEST_F(GlLab, DebugLinesAreDrawnOnlyWhereTheyAreShown) {
    scene_.Load([&](Scene&) {
        // A clear-only background camera under the view, which shows no lines of its own: a perspective
        // one would put the line elsewhere.
        auto* background = scene_.CreateObject("Background")->AddComponent<Camera>();
        background->depth = -1;
        background->cullingMask = 0;
        background->transform()->localPosition = {0.5f, 0, -2};
        OrthoCamera({0, 0, 0, 1})->clearFlags = CameraClearFlags::DepthOnly;
    });
    for (bool shown : {false, true}) {
        DebugDraw::SetShown(shown);
        // A vertical red line through the middle of the view, in track space.
        DebugDraw::Line({0, -3, 0}, {0, 3, 0}, {1, 0, 0, 1});
        scene_.Frame(0.1f);
        float reddest = 0;
        for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x)
            reddest = std::max(reddest, Red(*frame_, x, kHeight / 2));
        if (shown) {
            EXPECT_GT(reddest, 0.9f);
        } else {
            EXPECT_LT(reddest, 0.05f);
        }
        // Nothing red anywhere else on the row (the background camera drew none).
        for (int x = 0; x < kWidth; ++x) {
            if (std::abs(x - kWidth / 2) <= 3) continue;
            ASSERT_LT(Red(*frame_, x, kHeight / 2), 0.05f) << x;
        }
        EXPECT_TRUE(DebugDraw::lines().empty()) << "forgotten after the present";
    }
}
