// The finish marker: hidden at start, faded in with a flickering halo by Show, gone at once on Hide.
#include "DisplayFixture.h"

namespace {

class CheckFinishTest : public DisplayTest {
  protected:
    CheckFinish& marker() { return *view.checkFinish; }
    float Alpha() { return marker().mat->GetFloat("_Alpha"); }
    float Glow() { return marker().mat->GetFloat("_Glow"); }
    bool Shown() { return marker().gameObject()->activeSelf(); }
};

}  // namespace

TEST_F(CheckFinishTest, HidesItselfBeforeItsFirstFrameAndWritesIntoTheSharedMaterial) {
    EXPECT_FALSE(Shown());
    auto* renderer = marker().gameObject()->GetComponent<MeshRenderer>();
    EXPECT_EQ(marker().mat, renderer->material);
}

TEST_F(CheckFinishTest, ShowWaitsItsDelayThenFadesInAndLightsTheHalo) {
    const float t0 = Now() + 0.5f;
    marker().Show(0.5f);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(marker().cor_ShowHide.IsRunning());
    // The delay: shown, but fully transparent.
    while (Now() < t0 - 0.02f) {
        rt.Step();
        EXPECT_EQ(Alpha(), 0.f) << Now();
        EXPECT_EQ(Glow(), 0.f);
    }
    // The fade (0.1 s) and the halo (0.6 s) count from the same moment.
    StepFor(0.07f);
    rt.Step();  // the material takes the task's values at the next frame's update
    EXPECT_GT(Alpha(), 0.f);
    StepFor(0.1f);
    EXPECT_EQ(marker().alpha, 1.f);
    EXPECT_NEAR(marker().glowFactor, (Now() - t0) / 0.6f, 0.001f);
    EXPECT_GT(marker().glowFactor, 0.15f);
    StepFor(0.5f);
    EXPECT_FALSE(marker().cor_ShowHide);
    EXPECT_EQ(marker().glowFactor, 1.f);
    // Lit: the halo flickers between 0.8 and 1.
    for (int i = 0; i < 60; ++i) {
        rt.Step();
        EXPECT_GE(Glow(), 0.8f - 0.02f);
        EXPECT_LE(Glow(), 1.f + 0.02f);
        EXPECT_EQ(Glow(), marker().glow * marker().glowFactor);
        EXPECT_EQ(Alpha(), 1.f);
    }
}

TEST_F(CheckFinishTest, AShowWhileTheShowTaskRunsIsIgnored) {
    marker().Show(0.2f);
    StepFor(0.25f);
    const float alpha = marker().alpha;
    ASSERT_GT(alpha, 0.f);
    marker().Show(5.f);
    EXPECT_EQ(marker().alpha, alpha);
    StepFor(0.6f);
    EXPECT_EQ(marker().alpha, 1.f);
    EXPECT_FALSE(marker().cor_ShowHide);
}

TEST_F(CheckFinishTest, HideClearsTheMarkerAtOnceAndAShowAfterIsNotIgnored) {
    struct Case {
        const char* name;
        float hideAfter;  // seconds after Show(0.5)
    } cases[] = {{"during the delay", 0.2f}, {"during the halo ramp", 0.8f}, {"when lit", 2.f}};
    for (const Case& c : cases) {
        marker().Show(0.5f);
        StepFor(c.hideAfter);
        marker().Hide();
        EXPECT_FALSE(Shown()) << c.name;
        EXPECT_EQ(Alpha(), 0.f) << c.name;
        EXPECT_EQ(Glow(), 0.f) << c.name;
        EXPECT_FALSE(marker().cor_ShowHide) << c.name;
        rt.Step(10);
        EXPECT_EQ(Alpha(), 0.f) << c.name;

        // The marker can be shown again and lights fully.
        marker().Show(0.f);
        EXPECT_TRUE(Shown()) << c.name;
        StepFor(0.7f);
        rt.Step();
        EXPECT_EQ(Alpha(), 1.f) << c.name;
        EXPECT_EQ(marker().glowFactor, 1.f) << c.name;
        marker().Hide();
    }
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);
}
