#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/EventTrigger.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

namespace {

class LabelEasingTest : public UIFixture {
  protected:
    // A 400 x 300 panel label: shown at (0, 0), hidden 80 units lower and transparent.
    UI_LabelEasing* MakeLabel(GameObject* parent, const std::string& name, bool hider, bool hidden = true) {
        GameObject* o = Box(name, parent, {0, 0}, {400, 300});
        auto* l = o->AddComponent<UI_LabelEasing>();
        l->createLabelHider = hider;
        l->isHided = hidden;
        l->showedPosition = {0, 0};
        l->hidedPosition = {0, -80};
        l->showedScale = {1, 1};
        l->hidedScale = {0.5f, 0.5f};
        l->showedAlpha = 1;
        l->hidedAlpha = 0;
        l->showDuration = 0.5f;
        l->hideDuration = 0.25f;
        // Counts only hides that came from the hider, and all labels of a test add to the same
        // number.
        l->OnHideByHider.AddListener([this] { ++hiddenByHider; });
        return l;
    }
    float Alpha(UI_LabelEasing* l) { return l->canvasGroup->alpha; }
    int hiddenByHider = 0;
};

TEST_F(LabelEasingTest, StartsAtItsEndStateAndShowReachesTheShownValues) {
    UI_LabelEasing* l;
    // Hidden is the default here, so right after Build the label must already stand at its hidden
    // values without any animation.
    Build([&](Scene&, GameObject* c) { l = MakeLabel(c, "panel", true); });
    EXPECT_FALSE(l->gameObject()->activeSelf()) << "hidden and deactivated after creation";
    EXPECT_EQ(Alpha(l), 0.f);
    EXPECT_FALSE(UI_LabelEasing::isAnyLabelShowed);
    l->Show();
    EXPECT_TRUE(l->gameObject()->activeSelf());
    EXPECT_TRUE(UI_LabelEasing::isAnyLabelShowed);
    EXPECT_TRUE(l->inProcess);
    rt.StepSeconds(0.25f);
    // Half of the 0.5 seconds has passed, so alpha is near 0.5; the tolerance allows for whole
    // frames.
    EXPECT_NEAR(Alpha(l), 0.5f, 0.02f);
    EXPECT_FALSE(l->canvasGroup->interactable);
    // 0.25 + 0.3 = 0.55 seconds, just past the end of the show.
    rt.StepSeconds(0.3f);
    EXPECT_FALSE(l->inProcess);
    EXPECT_EQ(Alpha(l), 1.f);
    EXPECT_EQ(l->rectTransform->anchoredPosition(), glm::vec2(0, 0));
    EXPECT_EQ(l->transform()->localScale, glm::vec3(1, 1, 0));
    EXPECT_TRUE(l->canvasGroup->interactable);
}

TEST_F(LabelEasingTest, ShowWithDelayKeepsStartValuesForTheDelay) {
    UI_LabelEasing* l;
    Build([&](Scene&, GameObject* c) { l = MakeLabel(c, "panel", true); });
    l->Show(0.5f);
    // Still inside the 0.5 second delay, so nothing may have moved yet.
    rt.StepSeconds(0.45f);
    EXPECT_EQ(Alpha(l), 0.f);
    EXPECT_EQ(l->rectTransform->anchoredPosition(), glm::vec2(0, -80));
    EXPECT_EQ(l->img_ScreenHider->color, glm::vec4(0.f));
    // Now at 0.75 seconds, 0.25 into the show: the panel and the hider are both partly visible.
    rt.StepSeconds(0.3f);
    EXPECT_GT(Alpha(l), 0.f);
    EXPECT_GT(l->img_ScreenHider->color.a, 0.f);
    EXPECT_FALSE(l->canvasGroup->interactable);
    // At 1.05 seconds, the delay and the show (0.5 + 0.5) are both over.
    rt.StepSeconds(0.3f);
    EXPECT_TRUE(l->canvasGroup->interactable);
    EXPECT_EQ(l->img_ScreenHider->color, l->tintColor);
}

TEST_F(LabelEasingTest, HideHalfWayThroughAShowEasesFromWhereItStands) {
    UI_LabelEasing* l;
    Build([&](Scene&, GameObject* c) { l = MakeLabel(c, "panel", false); });
    l->Show();
    rt.StepSeconds(0.25f);
    // Remembered to prove that Hide does not jump to the fully shown values first.
    float a = Alpha(l);
    glm::vec2 p = l->rectTransform->anchoredPosition();
    l->Hide();
    EXPECT_FLOAT_EQ(Alpha(l), a) << "the hide starts from the current values";
    EXPECT_EQ(l->rectTransform->anchoredPosition(), p);
    // 0.2 of the 0.25 seconds: the hide is still running, so the object must stay active.
    rt.StepSeconds(0.2f);
    EXPECT_TRUE(l->gameObject()->activeSelf());
    rt.StepSeconds(0.1f);
    EXPECT_FALSE(l->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(l), 0.f);
    EXPECT_FALSE(UI_LabelEasing::isAnyLabelShowed);
}

TEST_F(LabelEasingTest, HidingAnotherLabelClearsTheSharedFlag) {
    UI_LabelEasing *a, *b;
    Build([&](Scene&, GameObject* c) {
        a = MakeLabel(c, "a", false);
        // The last argument makes b start shown, while a starts hidden.
        b = MakeLabel(c, "b", false, false);
    });
    a->Show();
    b->Hide();
    rt.StepSeconds(1.f);
    EXPECT_FALSE(a->isHided) << "a is shown";
    EXPECT_FALSE(UI_LabelEasing::isAnyLabelShowed);
}

TEST_F(LabelEasingTest, PressOutsideHidesAndPressOnTheHiderAlsoReportsIt) {
    UI_LabelEasing* l;
    Build([&](Scene&, GameObject* c) { l = MakeLabel(c, "panel", true); });
    l->Show();
    rt.StepSeconds(0.6f);
    Click({0, 0});  // on the label itself
    EXPECT_FALSE(l->isHided);
    // The label reaches only 150 units up from the centre, so 700 lies on the hider.
    Click({0, 700});  // on the hider
    EXPECT_TRUE(l->isHided);
    EXPECT_EQ(hiddenByHider, 1);
    rt.StepSeconds(0.3f);
    EXPECT_FALSE(l->gameObject()->activeSelf());
    EXPECT_EQ(l->rt_LabelHider->gameObject()->parent(), l->gameObject()) << "parked under the label";
    EXPECT_FALSE(l->rt_LabelHider->gameObject()->activeSelf());
    // During the show animation the hider's trigger is off, but the outside check still hides.
    l->Show();
    // 0.1 of the 0.5 seconds, well inside the show animation.
    rt.StepSeconds(0.1f);
    Click({0, 700});
    EXPECT_TRUE(l->isHided);
    // Still 1 from the first part: this second hide did not come from the hider.
    EXPECT_EQ(hiddenByHider, 1);
}

TEST_F(LabelEasingTest, BackKeyHidesEveryShownLabelThatAllowsIt) {
    UI_LabelEasing *a, *b, *c;
    Build([&](Scene&, GameObject* cv) {
        a = MakeLabel(cv, "a", false, false);
        b = MakeLabel(cv, "b", false, false);
        c = MakeLabel(cv, "c", false, false);
    });
    c->allowEscapeHide = false;
    UI_LabelEasing::HideOnBackKey();
    rt.Step();
    EXPECT_TRUE(a->isHided);
    EXPECT_TRUE(b->isHided);
    EXPECT_FALSE(c->isHided);
}

TEST_F(LabelEasingTest, LabelWithoutDeactivationEndsItsHideActiveAndNotInteractable) {
    UI_LabelEasing *l, *plain;
    Build([&](Scene&, GameObject* c) {
        l = MakeLabel(c, "l", false, false);
        plain = MakeLabel(c, "plain", false, false);
    });
    l->deactivateOnHided = false;
    l->Hide();
    // 0.3 seconds is past the 0.25 second hide.
    rt.StepSeconds(0.3f);
    EXPECT_TRUE(l->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(l), 0.f);
    EXPECT_FALSE(l->canvasGroup->interactable);
    plain->HideForced();
    EXPECT_TRUE(plain->gameObject()->activeSelf()) << "no hider: HideForced leaves it active";
}

TEST_F(LabelEasingTest, ButtonUnderAShownLabelsHiderCannotBePressedAtAnyWindowSize) {
    Canvas::SetScreenSize({540, 960});
    UI_LabelEasing* l;
    MenuButton* corner;
    int clicks = 0;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("corner", c, {0, 0}, {120, 120});
        auto* r = o->GetComponent<RectTransform>();
        r->Place({1, 1}, {1, 1}, {0, 0}, {120, 120});  // the top-right corner of the window
        corner = o->AddComponent<MenuButton>();
        corner->OnClick.AddListener([&] { ++clicks; });
        l = MakeLabel(c, "panel", true);
    });
    rt.Step();
    // In pixels, 5 in from the window's top-right corner, so that the point follows the window
    // size.
    glm::vec2 cornerPx = Canvas::screenSize() - glm::vec2(5, 5);
    // Uses the raw input call, because the fixture's Click is given surface units.
    HeadlessInput::Click(cornerPx);
    rt.Step();
    ASSERT_EQ(clicks, 1) << "the corner button works while no label is shown";
    l->Show();
    // Past the 0.5 second show, since the hider does not take presses before it ends.
    rt.StepSeconds(0.6f);
    HeadlessInput::Click(cornerPx);
    rt.Step();
    // Unchanged since the first click, so the press did not reach the button below.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(l->isHided) << "the press on the hider hides the label";
    EXPECT_EQ(hiddenByHider, 1) << "the hider itself took the press";
}

}  // namespace
