#include <gtest/gtest.h>

#include "UIFixture.h"
#include "ui/ColorScheme.h"
#include "ui/FPS.h"
#include "ui/ObjectTemplates.h"
#include "ui/ToastMessage.h"

namespace {

using WidgetsTest = UIFixture;

TEST_F(WidgetsTest, ToastRisesFadesAndGoesAfterOneAndAHalfSeconds) {
    rt.SetFrameSeconds(0.125f);  // binary-exact frames
    ToastMessage* toast;
    RectTransform* r;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("toast", c, {0, 100}, {400, 200});
        r = o->GetComponent<RectTransform>();
        toast = o->AddComponent<ToastMessage>();
    });
    // The Ref turns false once the object is destroyed, while toast and r are plain pointers that
    // must not be read after that.
    Ref<GameObject> object = toast->gameObject();
    rt.Step();  // Start: startTime 0.125
    rt.StepSeconds(0.75f);
    // 0.75 s of 1.5 s is t = 0.5. Alpha is 1 - 0.5^4 = 0.9375, and the rise is the same 0.0625 of
    // a tenth of the height 200, or 1.25 units.
    EXPECT_NEAR(toast->canvasGroup->alpha, 0.9375f, 1e-5f);
    EXPECT_NEAR(r->anchoredPosition().y, 100.f + 0.0625f * 0.1f * 200.f, 1e-4f);
    rt.StepSeconds(0.75f);
    EXPECT_NEAR(toast->canvasGroup->alpha, 0.f, 1e-6f);
    EXPECT_NEAR(r->anchoredPosition().y, 120.f, 1e-4f);
    ASSERT_TRUE(object);
    rt.Step();
    EXPECT_FALSE(object) << "destroyed on the frame after t reached 1";
}

TEST_F(WidgetsTest, FpsShowsZeroUntilTheFirstMeasurementThenTheRate) {
    FPS* fps;
    Text* text;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("fps", c, {0, 0}, {300, 60}, false);
        text = o->AddComponent<Text>();
        fps = o->AddComponent<FPS>();
    });
    // 31 frames (the first one starts the clock) in 0.52 s: 30 short ones, then one that crosses 0.5 s.
    const float dt = 0.5f / 30.f;
    rt.SetFrameSeconds(dt);
    rt.Step();
    rt.Step(29);
    // Only 29 intervals of 1/60 s have passed since the clock started, about 0.483 s, which is
    // short of the half second.
    EXPECT_EQ(text->text, "Fps: 0.00");
    rt.SetFrameSeconds(0.52f - 29.f * dt);
    rt.Step();
    // 31 frames / 0.52 s = 59.615. The frame that starts the clock is counted although its own
    // length is not.
    EXPECT_EQ(text->text, "Fps: 59.62");
    rt.SetFrameSeconds(dt);
    rt.Step(5);
    EXPECT_EQ(text->text, "Fps: 59.62") << "until the next measurement";
}

TEST_F(WidgetsTest, ObjectTemplatesAndColorSchemePublishTheFirstInstance) {
    ObjectTemplates *a, *b;
    ColorScheme* cs;
    Build([&](Scene& s, GameObject*) {
        a = s.CreateObject("d1")->AddComponent<ObjectTemplates>();
        b = s.CreateObject("d2")->AddComponent<ObjectTemplates>();
        cs = s.CreateObject("cs")->AddComponent<ColorScheme>();
    });
    EXPECT_EQ(ObjectTemplates::main, a);
    EXPECT_NE(ObjectTemplates::main, b);
    EXPECT_EQ(ColorScheme::main, cs);
    rt.scene().Teardown();
    EXPECT_EQ(ObjectTemplates::main, nullptr);
    EXPECT_EQ(ColorScheme::main, nullptr);
}

}  // namespace
