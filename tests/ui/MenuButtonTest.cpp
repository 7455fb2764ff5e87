/*
 * Drives menu buttons with simulated presses, releases and clicks, and checks the events they fire
 * and how their colour and scale move from frame to frame. The fixture's listeners append the
 * button's name and event to one shared list, so a test can compare the exact order and notice
 * events that should not fire. Pointer input changes a button's target look, and later frames
 * animate towards it, which is why tests step the runtime before they read colours. The static
 * block flag and button collection are shared by the buttons of a scene.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "ui/MenuButton.h"

namespace {

class MenuButtonTest : public UIFixture {
  protected:
    // A 200 x 100 button at the surface centre with one tinted image, and a log of its events.
    MenuButton* MakeButton(GameObject* parent, const std::string& name, glm::vec2 at = {0, 0}) {
        GameObject* o = Box(name, parent, at, {200, 100});
        auto* b = o->AddComponent<MenuButton>();
        // This is a time per unit of colour distance, not per fade: white to the pressed grey is
        // about 0.87 units, so 0.087 s. The pressed scale is srcScale times scaleFactor.
        b->fadeDuration = 0.1f;
        b->scaleFactor = 0.8f;
        MenuButton::Transition t;
        t.targetGraphic.push_back(o->GetComponent<Image>());
        t.normalColor = {1, 1, 1, 1};
        t.pressedColor = {0.5f, 0.5f, 0.5f, 1};
        t.disabledColor = {0.2f, 0.2f, 0.2f, 1};
        b->transitions.push_back(t);
        // The name is captured by value because the parameter may be gone when the event fires.
        // OnClick, OnPointerDown and OnPointerUp are all logged, so an unexpected one makes a
        // comparison fail.
        b->OnClick.AddListener([this, name] { events.push_back(name + ".click"); });
        b->OnPointerDown.AddListener([this, name] { events.push_back(name + ".down"); });
        b->OnPointerUp.AddListener([this, name] { events.push_back(name + ".up"); });
        return b;
    }
    glm::vec4 ColorOf(MenuButton* b) { return b->gameObject()->GetComponent<Image>()->color; }
    std::vector<std::string> events;
};

TEST_F(MenuButtonTest, ClickFiresOnceAndPressMovedOffFiresNothing) {
    MenuButton* b;
    Build([&](Scene&, GameObject* c) { b = MakeButton(c, "b"); });
    rt.Step();
    Click({0, 0});
    EXPECT_EQ(events, (std::vector<std::string>{"b.click"}));
    events.clear();
    Press({0, 0});
    EXPECT_TRUE(b->btnLocked);
    // The button covers x from -100 to 100, so 400 is outside. The release cancels the click but
    // still clears the lock, or the button would stay pressed.
    Release({400, 0});
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(b->btnLocked);
    // Down outside, up inside: nothing.
    Press({400, 0});
    Release({0, 0});
    EXPECT_TRUE(events.empty());
}

TEST_F(MenuButtonTest, UpDownButtonReportsReleaseWhereverItHappens) {
    MenuButton* b;
    Build([&](Scene&, GameObject* c) { b = MakeButton(c, "b"); });
    b->buttonType = MenuButton::ButtonType::UpDown;
    rt.Step();
    Press({0, 0});
    Release({400, 400});
    // An UpDown button reports the pair of events and no click, even when the release lands
    // outside it.
    EXPECT_EQ(events, (std::vector<std::string>{"b.down", "b.up"}));
    rt.StepSeconds(1.f);
    EXPECT_EQ(ColorOf(b), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(b->transform()->localScale, glm::vec3(b->srcScale));
}

TEST_F(MenuButtonTest, CoveredButtonCannotBePressed) {
    MenuButton* b;
    GameObject* panel;
    Build([&](Scene&, GameObject* c) {
        b = MakeButton(c, "b");
        // The panel is a later sibling, so it lies above the button and takes the pointer in its
        // place.
        panel = Box("panel", c, {0, 0}, {600, 600});
    });
    rt.Step();
    Click({0, 0});
    EXPECT_TRUE(events.empty());
    // A child of the button on top counts as the button.
    panel->SetActive(false);
    Box("icon", b->gameObject(), {0, 0}, {50, 50});
    Click({0, 0});
    EXPECT_EQ(events, (std::vector<std::string>{"b.click"}));
}

TEST_F(MenuButtonTest, MultiStateButtonStepsThroughItsStatesAndFiresTheStateItLeaves) {
    MenuButton* b;
    GameObject *s0, *s1;
    Build([&](Scene& s, GameObject* c) {
        b = MakeButton(c, "b");
        s0 = s.CreateObject("s0", b->gameObject());
        s1 = s.CreateObject("s1", b->gameObject());
    });
    b->buttonType = MenuButton::ButtonType::RegularMulti;
    b->multiStateObjects = {s0, s1};
    // One event per state object, indexed by the state that is left: a click in state 0 fires
    // entry 0 and then moves to state 1. From the last state the next click wraps to 0.
    b->OnClickMultiState.resize(2);
    b->OnClickMultiState[0].AddListener([this] { events.push_back("left0"); });
    b->OnClickMultiState[1].AddListener([this] { events.push_back("left1"); });
    b->SetState(0);
    rt.Step();
    Click({0, 0});
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_FALSE(s0->activeSelf());
    EXPECT_TRUE(s1->activeSelf());
    Click({0, 0});
    EXPECT_EQ(b->GetState(), 0);
    // The plain click listener is attached too, yet "b.click" is absent: a multi-state button
    // fires its per-state events instead.
    EXPECT_EQ(events, (std::vector<std::string>{"left0", "left1"}));
    // Values outside 0 to 1 land on the nearest valid index, 7 on 1 and -3 on 0, and the matching
    // state object is switched on.
    b->SetState(7);
    EXPECT_EQ(b->stateCounter, 1);
    EXPECT_TRUE(s1->activeSelf());
    b->SetState(-3);
    EXPECT_EQ(b->stateCounter, 0);
    EXPECT_EQ(events.size(), 2u) << "SetState fires nothing";
}

TEST_F(MenuButtonTest, MultiStateButtonWithoutStatesStaysAtZero) {
    MenuButton* b;
    Build([&](Scene&, GameObject* c) { b = MakeButton(c, "b"); });
    b->buttonType = MenuButton::ButtonType::RegularMulti;
    rt.Step();
    Click({0, 0});
    // With an empty state list there is no next index to step to, so the click leaves the counter
    // at 0 and fires nothing.
    EXPECT_EQ(b->stateCounter, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(MenuButtonTest, BlockedButtonsKeepTheirLookAndIgnoreThePointerUnlessUnblocked) {
    MenuButton *a, *u;
    Build([&](Scene&, GameObject* c) {
        a = MakeButton(c, "a", {-300, 0});
        u = MakeButton(c, "u", {300, 0});
    });
    u->unblock = true;
    rt.Step();
    Press({-300, 0});
    rt.Step(2);
    glm::vec4 half = ColorOf(a);
    glm::vec3 scale = a->transform()->localScale;
    EXPECT_NE(half, glm::vec4(1, 1, 1, 1));
    // The flag is set in the middle of the fade, so the colour and scale read just before must
    // still be there after half a second. The release happens while button a ignores the pointer,
    // which is why its lock remains.
    MenuButton::blockUpdate = true;
    Release({-300, 0});
    rt.StepSeconds(0.5f);
    EXPECT_EQ(ColorOf(a), half) << "frozen mid-fade";
    EXPECT_EQ(a->transform()->localScale, scale);
    EXPECT_TRUE(a->btnLocked) << "the press stays locked until a release is seen";
    Click({300, 0});
    EXPECT_EQ(events, (std::vector<std::string>{"u.click"}));
    // The flag is static, so leaving it set would freeze the buttons of the following tests.
    MenuButton::blockUpdate = false;
}

TEST_F(MenuButtonTest, InteractableChangesFadeOrSnap) {
    MenuButton* b;
    Build([&](Scene&, GameObject* c) { b = MakeButton(c, "b"); });
    rt.Step();
    b->SetInteractable(false);
    rt.Step();
    glm::vec4 mid = ColorOf(b);
    // One frame after the call the colour lies strictly between white and the disabled grey, which
    // proves a fade and not a jump. SetInteractableImmediate below reaches its colour without a
    // frame.
    EXPECT_GT(mid.r, 0.2f);
    EXPECT_LT(mid.r, 1.f);
    // Colour distance from white to (0.2, 0.2, 0.2, 1) is 0.8 * sqrt(3) ~ 1.39 units: 0.139 s at 0.1 s/unit.
    rt.StepSeconds(0.15f);
    EXPECT_EQ(ColorOf(b), glm::vec4(0.2f, 0.2f, 0.2f, 1));
    Click({0, 0});
    EXPECT_TRUE(events.empty());
    b->SetInteractableImmediate(true);
    EXPECT_EQ(ColorOf(b), glm::vec4(1, 1, 1, 1));
    b->SetInteractableImmediate(false);
    EXPECT_EQ(ColorOf(b), glm::vec4(0.2f, 0.2f, 0.2f, 1));
}

TEST_F(MenuButtonTest, RestScaleFollowsSrcScaleAndResetRestoresOne) {
    MenuButton* b;
    Build([&](Scene&, GameObject* c) { b = MakeButton(c, "b"); });
    b->srcScale = 0.85f;
    rt.StepSeconds(1.f);
    EXPECT_FLOAT_EQ(b->transform()->localScale.x, 0.85f);
    Press({0, 0});
    rt.StepSeconds(1.f);
    // The press scale is relative to the rest scale: 0.85 * 0.8 = 0.68. Reset then goes to 1, not
    // back to 0.85, and needs no frame.
    EXPECT_FLOAT_EQ(b->transform()->localScale.x, 0.85f * 0.8f);
    b->Reset();
    EXPECT_EQ(b->transform()->localScale, glm::vec3(1.f));
    EXPECT_FALSE(b->btnLocked);
    EXPECT_EQ(ColorOf(b), glm::vec4(1, 1, 1, 1));
}

TEST_F(MenuButtonTest, ZeroFadeDurationChangesAtOnceAndCollectionKeepsCreationOrder) {
    MenuButton *a, *b;
    Build([&](Scene&, GameObject* c) {
        a = MakeButton(c, "a", {-300, 0});
        b = MakeButton(c, "b", {300, 0});
    });
    // An assertion that stops the test, since the indexing below needs two entries. It also shows
    // that buttons of earlier tests have left the static collection.
    ASSERT_EQ(MenuButton::collection.size(), 2u);
    EXPECT_EQ(MenuButton::collection[0].get(), a);
    EXPECT_EQ(MenuButton::collection[1].get(), b);
    a->fadeDuration = 0.f;
    rt.Step();
    Press({-300, 0});
    // The press sets the targets after this frame's animation step; the next frame lands on them.
    rt.Step();
    EXPECT_EQ(ColorOf(a), glm::vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(a->transform()->localScale.x, 0.8f);
}

}  // namespace
