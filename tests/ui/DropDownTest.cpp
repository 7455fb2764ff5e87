#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/Log.h"
#include "platform/ui/Selectable.h"
#include "ui/ButtonDropDown.h"

namespace {

class DropDownTest : public UIFixture {
  protected:
    // A 400 x 80 main button at the surface centre with its text, the click bound to ShowHide.
    void SetUp() override {
        UIFixture::SetUp();
        Build([&](Scene& s, GameObject* c) {
            // The boxes before and after give the drop-down sibling index 1 at rest, so a move to
            // the end and back can be seen. At y = 600 they lie clear of the list.
            Box("before", c, {0, 600}, {50, 50});
            GameObject* o = Box("DropDown", c, {0, 0}, {400, 80});
            Box("after", c, {0, 600}, {50, 50});
            main = o->AddComponent<Button>();
            main->targetGraphic = o->GetComponent<Image>();
            GameObject* t = s.CreateObject("Text", o);
            t->AddComponent<RectTransform>()->Fill();
            text = t->AddComponent<Text>();
            text->text = "none";
            dd = o->AddComponent<ButtonDropDown>();
            dd->txt_BtnMain = text;
        });
        main->onClick.AddListener([this] { dd->ShowHide(); });
        // Records the text as it stands during the callback, which shows whether the event comes
        // before or after the text changes.
        dd->onChangeState.AddListener([this] { events.push_back("change:" + text->text); });
        dd->onCloseWithoutChenges.AddListener([this] { events.push_back("close"); });
        dd->Fill({"Mic A", "Mic B", "Mic C"});
        rt.Step();
    }
    // The click toggles, so call this only while the list is closed. The added time lets the
    // animation finish.
    void Open() {
        Click({0, 0});
        rt.StepSeconds(0.1f);
    }
    float ViewportHeight() { return dd->viewport->size().y; }

    Button* main = nullptr;
    Text* text = nullptr;
    ButtonDropDown* dd = nullptr;
    std::vector<std::string> events;
};

TEST_F(DropDownTest, FillStacksNamedEntriesAndOpeningGrowsTheViewport) {
    ASSERT_EQ(dd->list_Elements.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto& e = dd->list_Elements[size_t(i)];
        EXPECT_EQ(e.gameObject->name, "Button_" + std::to_string(i));
        // Entries hang down from the top, one button height apart: 0, -80, -160.
        EXPECT_FLOAT_EQ(e.rt_button->anchoredPosition().y, -80.f * float(i));
        EXPECT_EQ(e.id, i);
    }
    EXPECT_LE(ViewportHeight(), 0.f) << "closed";
    EXPECT_EQ(dd->gameObject()->GetSiblingIndex(), 1);
    Open();
    EXPECT_TRUE(dd->isShowed);
    // Three entries of 80 units each.
    EXPECT_FLOAT_EQ(ViewportHeight(), 240.f);
    EXPECT_FLOAT_EQ(dd->viewport->offsetMax().y, -5.f) << "5 units below the button";
    EXPECT_EQ(dd->gameObject()->GetSiblingIndex(), 2) << "drawn above its siblings while open";
    EXPECT_TRUE(events.empty());
}

TEST_F(DropDownTest, ChoosingAnEntryReportsTheChangeBeforeTheTextChangesAndCloses) {
    Open();
    // Entry 2 spans -5 - 160 .. -5 - 240 below the button's bottom edge (-40).
    Click({0, -40 - 5 - 200});
    EXPECT_EQ(dd->state, 2);
    // The old text "none" shows that listeners run before the new text is set. A choice also
    // closes the list, yet no "close" is reported.
    EXPECT_EQ(events, (std::vector<std::string>{"change:none"}));
    EXPECT_EQ(text->text, "Mic C");
    rt.StepSeconds(0.1f);
    EXPECT_FALSE(dd->isShowed);
    EXPECT_LE(ViewportHeight(), 0.f);
    EXPECT_EQ(dd->gameObject()->GetSiblingIndex(), 1) << "back in its place";
}

TEST_F(DropDownTest, OutsidePressAndMainButtonCloseWithoutAChoiceOnce) {
    Open();
    Click({0, 700});
    EXPECT_EQ(events, (std::vector<std::string>{"close"}));
    rt.StepSeconds(0.1f);
    EXPECT_FALSE(dd->isShowed);
    events.clear();
    Open();
    Click({0, 0});
    // This press is on the main button and also outside the list, but the closing must be reported
    // once.
    EXPECT_EQ(events, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(dd->isShowed);
}

TEST_F(DropDownTest, ControlsWaitForTheAnimation) {
    // Clicks directly instead of calling Open, which would step past the animation this test looks
    // at.
    Click({0, 0});
    EXPECT_TRUE(dd->isShowed) << "open as soon as the task starts";
    EXPECT_FALSE(main->interactable);
    EXPECT_FALSE(dd->list_Elements[0].button->interactable);
    rt.StepSeconds(0.1f);
    EXPECT_TRUE(main->interactable);
}

TEST_F(DropDownTest, ClearRenumbersAndStatesOutsideTheListChangeNothing) {
    dd->Clear();
    dd->Fill({"X", "Y"});
    rt.Step();
    ASSERT_EQ(dd->list_Elements.size(), 2u);
    EXPECT_EQ(dd->list_Elements[0].gameObject->name, "Button_0");
    // Changes the state and the text but calls no listener.
    dd->SetStateWithoutNotify(1);
    EXPECT_EQ(text->text, "Y");
    EXPECT_TRUE(events.empty());
    // Must exist before SetState, so that the error is caught.
    LogCapture log;
    // Only 0 and 1 are valid with two entries; 5 is refused with an error and the state stays 1.
    dd->SetState(5);
    EXPECT_EQ(dd->state, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ButtonDropDown"));
}

TEST_F(DropDownTest, ViewportCopiesTheMainImageAndTintsItByTheNormalColour) {
    auto* img = dd->viewport->gameObject()->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_NE(dd->viewport->gameObject()->GetComponent<RectMask2D>(), nullptr);
    // The colours are multiplied channel by channel.
    EXPECT_EQ(img->color, main->gameObject()->GetComponent<Image>()->color * main->colors.normalColor);
    // Entries are invisible at rest: black under a transparent tint.
    rt.Step();
    auto* entry = dd->list_Elements[0].image;
    EXPECT_EQ(entry->color * entry->tint, glm::vec4(0, 0, 0, 0));
}

}  // namespace

namespace {

// A name too long for the button is cut with "…" inside it, on the main button and in its entry alike,
// with the main text's margins; one that fits is left whole.
TEST_F(DropDownTest, LongNamesAreCutWithAnEllipsisInsideTheirButton) {
    text->rectTransform()->SetOffsetMin({20.f, 0.f});
    text->rectTransform()->SetOffsetMax({-20.f, 0.f});
    text->wrap = false;
    text->ellipsis = true;
    struct Case {
        const char* name;
        bool cut;
    };
    const Case cases[] = {
        {"Mic A", false},
        {"Built-in Audio Analog Stereo (USB Headset with a very long product name)", true},
        {"Встроенный микрофон гарнитуры с очень длинным названием устройства", true},
    };
    dd->Clear();
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    dd->Fill(names);
    rt.Step();
    const float inner = text->rectTransform()->rect().width;
    ASSERT_FLOAT_EQ(inner, 360.f);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        dd->SetStateWithoutNotify(int(k));
        Text* entry = dd->list_Elements[k].text;
        EXPECT_FLOAT_EQ(entry->rectTransform()->rect().width, inner) << "the entry keeps the margins";
        for (Text* t : {text, entry}) {
            const std::vector<std::string> lines = t->Lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_LE(Text::backend().Width(lines[0], t->fontSize), inner) << "past its button";
            const bool cut = lines[0] != cases[k].name;
            EXPECT_EQ(cut, cases[k].cut) << lines[0];
            if (cut) {
                EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "\u2026");
                EXPECT_EQ(std::string(cases[k].name).rfind(lines[0].substr(0, lines[0].size() - 3), 0), 0u)
                    << "the cut keeps the name's start, whole code points";
            }
        }
    }
}

}  // namespace
