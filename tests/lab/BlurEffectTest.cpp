// The screen blur overlay on the headless runtime: passes, their sizes and parameters, the pool of
// targets, the screen mirror keeping the overlay out of view while a frame renders, the keys and the fade.
#include <gtest/gtest.h>

#include <set>

#include "display/BlurEffect.h"
#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace {

class BlurEffectTest : public ::testing::Test {
  protected:
    static constexpr int kW = 540, kH = 960;

    void SetUp() override {
        Input::Reset();
        Graphics::InstallBackend(std::make_unique<HeadlessRenderer>(kW, kH));
        Canvas::SetScreenSize({0, 0});
        RenderTexture::ClearTemporaryPool();
        Graphics::AttachTo(rt.scene());
        // Blur passes run in the task pass and at the end of a frame; the renderer forgets a frame's draws
        // when the next frame's rendering begins, so they are collected just before that.
        rt.scene().slots.renderCameras.insert(rt.scene().slots.renderCameras.begin(), [this] {
            Collect();
            collected_ = 0;  // the list starts again
        });
    }
    void TearDown() override {
        rt.scene().Teardown();
        Input::Reset();
        Graphics::InstallHeadless();
        RenderTexture::ClearTemporaryPool();
    }

    // The blur passes drawn since the last look.
    void Collect() {
        const auto& draws = HeadlessRenderer::Installed()->draws();
        for (size_t i = collected_; i < draws.size(); ++i)
            if (draws[i].shader == "Blur") passes.push_back(draws[i]);
        collected_ = draws.size();
    }
    size_t collected_ = 0;

    // A canvas with the full-screen overlay; the component's mirror runs only when `mirror` is set.
    void Build(bool mirror) {
        rt.Load([&](Scene& s) {
            GameObject* canvas = s.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            overlay = s.CreateObject("Blur", canvas);
            overlay->AddComponent<RectTransform>()->Fill();
            image = overlay->AddComponent<RawImage>();
            blur = overlay->AddComponent<BlurEffect>();
            blur->SetEnabled(mirror);
        });
    }

    HeadlessRuntime rt{1.f / 60.f};
    GameObject* overlay = nullptr;
    RawImage* image = nullptr;
    BlurEffect* blur = nullptr;
    std::vector<HeadlessRenderer::DrawRecord> passes;
};

}  // namespace

TEST_F(BlurEffectTest, OneSecondFourIterationsHalfSizeRunsFivePassesOnPooledTargets) {
    Build(false);
    rt.Step();
    blur->StartBlurImage(1, 4, 2);
    ASSERT_TRUE(rt.RunUntil([&] { return !blur->cor_Blur; }, 200));
    Collect();
    ASSERT_EQ(passes.size(), 5u);
    std::set<const RenderTexture*> firstTargets;
    for (size_t i = 0; i < passes.size(); ++i) {
        ASSERT_TRUE(passes[i].target);
        EXPECT_EQ(passes[i].target->width(), kW / 2) << i;
        EXPECT_EQ(passes[i].target->height(), kH / 2) << i;
        // Full-screen sizes in the parameters, radius 15, the first-pass flag only on pass 0.
        EXPECT_EQ(passes[i].material.GetVector("_Params"), glm::vec4(kW, kH, 15, i == 0 ? 1 : 0)) << i;
        firstTargets.insert(passes[i].target);
    }
    EXPECT_EQ(image->texture, blur->rtBlurDest);
    EXPECT_EQ(blur->rtBlurDest->width(), kW / 2);
    const int pooled = RenderTexture::temporaryCount();
    EXPECT_EQ(pooled, 3) << "one screen-sized target and two half-sized ones";
    EXPECT_EQ(RenderTexture::temporaryBorrowedCount(), 1) << "only the target shown stays borrowed";

    // A second blur borrows the same targets again.
    passes.clear();
    blur->StartBlurImage(1, 4, 2);
    ASSERT_TRUE(rt.RunUntil([&] { return !blur->cor_Blur; }, 200));
    Collect();
    EXPECT_EQ(passes.size(), 5u);
    EXPECT_EQ(RenderTexture::temporaryCount(), pooled);
    for (const auto& p : passes) EXPECT_TRUE(firstTargets.count(p.target));
    EXPECT_EQ(RenderTexture::temporaryBorrowedCount(), 1);

    // The shown target goes back to the pool with the component.
    Destroy(overlay);
    rt.Step();
    EXPECT_EQ(RenderTexture::temporaryBorrowedCount(), 0);
}

TEST_F(BlurEffectTest, FramesLongerThanAStepRunOnePassForAllTheStepsTheySpan) {
    struct Case {
        float frameSeconds;
        int iterations;
        size_t passes;
    };
    // iterations 0: a single pass at once; 0.6 s frames over steps of 0.25 s: p = 0, 0.6, 1.2.
    const Case cases[] = {{1.f / 60, 0, 1}, {0.3f, 4, 5}, {0.6f, 4, 3}, {2.f, 4, 2}, {1.f / 60, 1, 2}};
    Build(false);
    rt.Step();
    for (const Case& c : cases) {
        passes.clear();
        rt.SetFrameSeconds(c.frameSeconds);
        blur->StartBlurImage(1, c.iterations, 2);
        ASSERT_TRUE(rt.RunUntil([&] { return !blur->cor_Blur; }, 200));
        Collect();
        EXPECT_EQ(passes.size(), c.passes)
            << c.frameSeconds << " s frames, " << c.iterations << " iterations";
    }
}

TEST_F(BlurEffectTest, DownsamplesSetThePassSizeAndBelowOneCountAsOne) {
    Build(false);
    rt.Step();
    for (int downsamples : {3, 0}) {
        passes.clear();
        blur->StartBlurImage(0, 0, downsamples);
        ASSERT_TRUE(rt.RunUntil([&] { return !blur->cor_Blur; }, 20));
        Collect();
        ASSERT_EQ(passes.size(), 1u);
        const int d = std::max(downsamples, 1);
        EXPECT_EQ(passes[0].target->width(), kW / d);
        EXPECT_EQ(passes[0].target->height(), kH / d);
    }
}

TEST_F(BlurEffectTest, TheMirrorKeepsTheOverlayWhollyOutOfViewWhileAFrameRenders) {
    Build(true);
    std::vector<glm::vec2> cornersSeen;
    rt.scene().slots.renderUI.insert(rt.scene().slots.renderUI.begin(), [&] {
        glm::vec3 corners[4];
        overlay->GetComponent<RectTransform>()->SyncChain();
        overlay->GetComponent<RectTransform>()->GetWorldCorners(corners);
        cornersSeen.push_back(glm::vec2(corners[2]));  // top-right, in screen pixels
    });
    rt.Step(3);
    ASSERT_EQ(cornersSeen.size(), 3u);
    // Out of view: the top-right corner at or beyond the bottom-left one of the screen. Moving by the
    // screen's pixels (540, 960) in UI units would leave a quarter of this 540 x 960 window covered.
    for (glm::vec2 c : cornersSeen) {
        EXPECT_LE(c.x, 0.f);
        EXPECT_LE(c.y, 0.f);
    }
    // After the frame it is back where it was, showing the capture.
    EXPECT_EQ(overlay->GetComponent<RectTransform>()->anchoredPosition(), glm::vec2(0.f));
    EXPECT_EQ(image->texture, blur->screenImage);
    EXPECT_EQ(blur->screenImage->format(), TextureFormat::RGB8);
    EXPECT_EQ(blur->screenImage->width(), kW);
    EXPECT_EQ(blur->screenImage->uploadCount(), 3u);
}

TEST_F(BlurEffectTest, CaptureAgainAndHideInOneFrameCaptureOnceMoreAndFade) {
    Build(true);
    rt.Step();
    const uint64_t uploads = blur->screenImage->uploadCount();
    blur->CaptureAgain();
    blur->Hide();
    rt.Step();
    EXPECT_EQ(blur->screenImage->uploadCount(), uploads + 2) << "the frame's capture and B's";
    EXPECT_TRUE(blur->cor_Hide.IsRunning());
    rt.StepSeconds(0.3f);
    EXPECT_FALSE(image->enabled());
    EXPECT_EQ(blur->cor_Hide, nullptr);
}

TEST_F(BlurEffectTest, HideAgainRestartsTheFadeFromThePresentColourCountingAlphaFromOne) {
    Build(true);
    rt.SetFrameSeconds(0.05f);
    rt.Step();
    image->color = {0.2f, 0.4f, 0.6f, 1};
    blur->Hide();
    rt.Step(2);  // 0.1 s of 0.2
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4);
    blur->Hide();
    EXPECT_EQ(image->color, glm::vec4(0.2f, 0.4f, 0.6f, 1)) << "the fade starts again at alpha 1";
    rt.Step(2);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4);
    EXPECT_TRUE(image->enabled());
    rt.Step(3);
    EXPECT_FALSE(image->enabled());
    EXPECT_EQ(image->color, glm::vec4(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(blur->cor_Hide, nullptr);
}

TEST_F(BlurEffectTest, InitMakesTheMaterialTheScreenTargetAndTheCaptureTexture) {
    Build(false);
    EXPECT_FALSE(blur->isInit) << "a disabled component does not start";
    blur->Init();
    EXPECT_TRUE(blur->isInit);
    ASSERT_TRUE(blur->mat_BlurShader);
    EXPECT_EQ(blur->mat_BlurShader->shader->name(), "Blur");
    ASSERT_TRUE(blur->rtBlurSrc);
    EXPECT_FALSE(blur->rtBlurSrc->hasDepthBuffer());
    EXPECT_EQ(blur->rtBlurSrc->width(), kW);
    EXPECT_EQ(image->texture, blur->rtBlurSrc);
    EXPECT_FALSE(blur->screenImage->hasMipChain());
    EXPECT_EQ(RenderTexture::temporaryCount(), 0) << "the screen target is the component's own";
}
