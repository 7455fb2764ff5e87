/*
 * Drives the UI controls with simulated pointer, wheel and keyboard input and checks their values,
 * events and visible state. A test creates its objects in the Build callback, sets them up and
 * adds listeners afterwards, then sends input. Positions are in canvas units with the origin at
 * the centre; Px converts them where HeadlessInput is called directly, and such calls are followed
 * by a step of the runtime before results are read. The object pointers are filled in by the
 * callback, so they must not be used before Build.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

namespace {

using ControlsTest = UIFixture;

TEST_F(ControlsTest, ButtonClicksOnlyWhenPressAndReleaseLandOnItAndGroupsAllow) {
    Button* b;
    CanvasGroup* group;
    int clicks = 0;
    Build([&](Scene&, GameObject* c) {
        GameObject* panel = Box("panel", c, {0, 0}, {600, 600}, false);
        // The group sits on the parent panel, so switching it off later tests that a button obeys
        // its ancestors.
        group = panel->AddComponent<CanvasGroup>();
        GameObject* o = Box("b", panel, {0, 0}, {200, 100});
        b = o->AddComponent<Button>();
        b->targetGraphic = o->GetComponent<Image>();
    });
    b->onClick.AddListener([&] { ++clicks; });
    Click({0, 0});
    EXPECT_EQ(clicks, 1);
    Press({0, 0});
    EXPECT_EQ(b->currentState(), Selectable::State::Pressed);
    // The button reaches only 100 units sideways and 50 up or down from the centre, so this
    // release is outside it and the press yields no click.
    Release({500, 500});
    EXPECT_EQ(clicks, 1);
    group->interactable = false;
    Click({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->currentState(), Selectable::State::Disabled);
    // The state changes at once, but the tint is given time to arrive at the disabled colour.
    rt.StepSeconds(0.2f);
    EXPECT_EQ(b->targetGraphic->tint, b->colors.disabledColor);
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndNotifiesUnlessToldNot) {
    Toggle* t;
    std::vector<bool> seen;
    Build([&](Scene&, GameObject* c) { t = Box("t", c, {0, 0}, {100, 100})->AddComponent<Toggle>(); });
    t->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
    // A new toggle starts on, so the first click switches it off and reports false.
    Click({0, 0});
    EXPECT_FALSE(t->isOn());
    t->SetIsOnWithoutNotify(true);
    // The silent change back to on has added no second entry.
    EXPECT_EQ(seen, (std::vector<bool>{false}));
}

TEST_F(ControlsTest, SliderTakesWholeStepsFromThePointerAndSetsSilently) {
    Slider* s;
    std::vector<float> seen;
    Build([&](Scene&, GameObject* c) { s = Box("s", c, {0, 0}, {800, 60})->AddComponent<Slider>(); });
    s->minValue = 4;
    s->maxValue = 12;
    s->wholeNumbers = true;
    // The range is set beforehand, so that 6 is judged against 4 to 12.
    s->SetValueWithoutNotify(6);
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    EXPECT_EQ(s->value(), 6.f);
    Press({-400 + 800 * 0.52f, 0});  // 4 + 8 * 0.52 = 8.16 -> 8
    EXPECT_EQ(s->value(), 8.f);
    HeadlessInput::Move(Px({390, 0}));
    rt.Step();
    // The pointer is at (390 + 400) / 800 = 0.9875 of the width: 4 + 8 * 0.9875 = 11.9, rounded to
    // 12.
    EXPECT_EQ(s->value(), 12.f);
    Release({390, 0});
    s->SetValue(100);
    EXPECT_EQ(s->value(), 12.f);
    // The request for 100 was limited to 12, which the slider already had, so it caused no further
    // event.
    EXPECT_EQ(seen, (std::vector<float>{8, 12}));
}

TEST_F(ControlsTest, DecimalFieldKeepsOnePointWhicheverSeparatorIsTyped) {
    InputField* f;
    Text* shown;
    std::vector<std::string> ended;
    std::vector<bool> keyboard;
    // The hook is static and outlives the test, while the lambda refers to a local vector; it has
    // to be cleared before the test returns.
    InputField::textInputHook = [&](bool on) { keyboard.push_back(on); };
    Build([&](Scene& s, GameObject* c) {
        GameObject* o = Box("f", c, {0, 0}, {400, 80});
        f = o->AddComponent<InputField>();
        GameObject* t = s.CreateObject("text", o);
        t->AddComponent<RectTransform>()->Fill();
        shown = t->AddComponent<Text>();
        f->textComponent = shown;
    });
    f->contentType = InputField::ContentType::DecimalNumber;
    f->onEndEdit.AddListener([&](std::string v) { ended.push_back(v); });
    HeadlessInput::Type("9");
    rt.Step();
    EXPECT_EQ(f->text(), "") << "no focus, no typing";
    Click({0, 0});
    EXPECT_TRUE(f->isFocused());
    HeadlessInput::Type("-1,5x.7");
    rt.Step();
    // The comma is taken as the decimal point, x is dropped, and the later point is dropped
    // because one is already there.
    EXPECT_EQ(f->text(), "-1.57");
    EXPECT_EQ(shown->text, "-1.57");
    HeadlessInput::Key(KeyCode::Backspace);
    rt.Step();
    EXPECT_EQ(f->text(), "-1.5");
    Click({0, 500});  // elsewhere: the edit ends
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"-1.5"}));
    // The hook is told true when the field gains focus and false when the edit ends.
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false}));
    InputField::textInputHook = nullptr;
}

TEST_F(ControlsTest, ScrollViewFitsWrappedTextsAndScrollsWithinItsContent) {
    ScrollRect* sr;
    RectTransform* content;
    Text* longText;
    int clicks = 0;
    Build([&](Scene& s, GameObject* c) {
        GameObject* view = Box("view", c, {0, 0}, {500, 400});
        view->AddComponent<RectMask2D>();
        sr = view->AddComponent<ScrollRect>();
        GameObject* co = s.CreateObject("content", view);
        content = co->AddComponent<RectTransform>();
        content->Place({0, 1}, {0, 1}, {0, 0}, {500, 0});
        // Anchored to both upper corners with no extra size, the content takes the view's width of
        // 500, while its height is left to the layout group.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetSizeDelta({0, 0});
        auto* layout = co->AddComponent<VerticalLayoutGroup>();
        layout->spacing = 10;
        GameObject* t = s.CreateObject("long", co);
        t->AddComponent<RectTransform>();
        longText = t->AddComponent<Text>();
        longText->fontSize = 40;
        longText->text = "A long line of text that has to wrap over several lines in this narrow panel";
        for (int i = 0; i < 4; ++i) {
            GameObject* b = Box("bar" + std::to_string(i), co, {0, 0}, {500, 150});
            b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
        }
    });
    sr->content = content;
    sr->scrollSensitivity = 50;
    // The layout needs a step before the sizes below can be measured.
    rt.Step();
    float textH = longText->PreferredHeight(500);
    EXPECT_GT(longText->Lines(500).size(), 1u);
    // The text and four bars are five children, hence four gaps of 10 between them.
    EXPECT_NEAR(content->size().y, textH + 4 * 150 + 4 * 10, 1e-3f);
    EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1.f);
    HeadlessInput::Move(Px({0, 0}));
    HeadlessInput::Scroll({0, -2});
    rt.Step();
    // Two wheel units * sensitivity 50 = 100; scrolling down moves the content up, which is
    // positive here.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 100.f);
    HeadlessInput::Scroll({0, -1000});
    rt.Step();
    // At the end the last 400 units, the height of the view, remain visible.
    EXPECT_NEAR(content->anchoredPosition().y, content->size().y - 400, 1e-3f) << "clamped at the end";
    // A drag over a bar moves the content and does not click the bar.
    sr->SetVerticalNormalizedPosition(1);
    Press({0, -150});
    HeadlessInput::Move(Px({0, -50}));
    rt.Step();
    Release({0, -50});
    // The pointer went from -150 to -50, and the content followed it one to one from the top.
    EXPECT_NEAR(content->anchoredPosition().y, 100.f, 1e-3f);
    EXPECT_EQ(clicks, 0);
    // Without movement between press and release a bar does click, so it was the drag that
    // suppressed the click before. The four bars share one counter, so it does not matter which of
    // them is now under the pointer.
    Click({0, -150});
    EXPECT_EQ(clicks, 1);
    // Outside the mask nothing of the content is hit.
    EXPECT_TRUE(canvas->RaycastAll(Px({0, -300})).empty());
}

TEST_F(ControlsTest, PointerDownTriggerFiresItsListenersInOrderAndCanBeSwitchedOff) {
    EventTrigger* trig;
    std::vector<int> order;
    Build([&](Scene&, GameObject* c) {
        trig = Box("t", c, {0, 0}, {100, 100})->AddComponent<EventTrigger>();
    });
    trig->onPointerDown.AddListener([&] { order.push_back(1); });
    trig->onPointerDown.AddListener([&] { order.push_back(2); });
    Press({0, 0});
    Release({0, 0});
    // The press above has already run both listeners, in the order they were added; once the
    // component is disabled, a further click must leave the list as it is.
    trig->SetEnabled(false);
    Click({0, 0});
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
