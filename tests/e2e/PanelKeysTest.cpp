// The panels as a player answers them, through the real event path (see GameFixture.h): their keys,
// the start-over question, the quit prompt's word about an unsaved result, and clicks whose press and
// release come in one frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/GameFixture.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

// The first object named `name` under `root`, depth first.
GameObject* FindDescendant(GameObject* root, const std::string& name) {
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* child = root->GetChild(i);
        if (child->name == name) return child;
        if (GameObject* found = FindDescendant(child, name)) return found;
    }
    return nullptr;
}

class Panels : public GameFixture {
  protected:
    Recorder* rec() { return game_.recorder; }
    Menu* menu() { return game_.menu; }
    bool Hidden(UI_LabelEasing* l) const { return l && l->isHided && !l->inProcess; }

    // The phrase dropped as the original; `imitated` of its pieces imitated.
    void RoundWith(int imitated) {
        ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
        Drop(phrase_);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        ASSERT_GE(int(rec()->round().pieces.size()), imitated);
        for (int k = 0; k < imitated; ++k) {
            RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == k + 1; }));
        }
    }
    void ToTheResult() {
        RoundWith(0);
        if (HasFatalFailure()) return;
        const int count = int(rec()->round().pieces.size());
        for (int k = 0; k < count; ++k) {
            RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == k + 1; }));
        }
        ASSERT_TRUE(Until([&] { return SettledAt(2); }));
        Click(menu()->label_Step2_Complete->gameObject(), "put together");
        ASSERT_TRUE(Until([&] { return SettledAt(3); }));
    }
    void StartOverButton() {
        Click(rec()->round().step >= 3 ? menu()->mBtn_Step3_StartOver->gameObject()
                                       : menu()->label_Step1_StartOver->gameObject(),
              "start over");
    }
};

// Enter, Space and Escape on every panel with buttons: Enter (and Space, where it cannot end the game or
// the round by a slip of the record key) presses the default button, Escape the cancel one or closes.
TEST_F(Panels, EnterSpaceAndEscapeAnswerEveryPanelWithButtons) {
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    RateThisApp* rate = RateThisApp::main;
    Donate* donate = Donate::main;
    ASSERT_TRUE(rate && donate);
    struct Panel {
        const char* name;
        std::function<UI_LabelEasing*()> open;
    };
    const std::vector<Panel> panels = {
        {"saved",
         [&] {
             menu()->label_Saved->Show();
             return menu()->label_Saved.get();
         }},
        {"error",
         [&] {
             menu()->ShowError(0);
             return menu()->label_Error.get();
         }},
        {"quit",
         [&] {
             Key(SDLK_ESCAPE);
             return menu()->label_Exit.get();
         }},
        {"start over",
         [&] {
             if (rec()->round().step == 0) RoundWith(1);
             StartOverButton();
             return menu()->label_StartOver.get();
         }},
        {"rate",
         [&] {
             rate->lab_RateThisApp->Show();
             return rate->lab_RateThisApp;
         }},
        {"rate, a star chosen",
         [&] {
             rate->lab_RateThisApp->Show();
             EXPECT_TRUE(Until([&] { return Shown(Ref<UI_LabelEasing>(rate->lab_RateThisApp)); }, 2.f));
             Click(FindDescendant(rate->lab_RateThisApp->gameObject(), "Star3"), "three stars");
             return rate->lab_RateThisApp;
         }},
        {"thanks",
         [&] {
             rate->lab_ThankForRating->Show();
             return rate->lab_ThankForRating;
         }},
        {"donation",
         [&] {
             // The footer with its buttons comes with the donation information.
             FindDescendant(donate->lab_DonateInfo->gameObject(), "rt_footer")->SetActive(true);
             donate->lab_DonateInfo->Show();
             return donate->lab_DonateInfo;
         }},
    };
    struct Row {
        const char* panel;
        SDL_Keycode key;
        bool closes;
        std::function<void()> then;  // what else the key did (or did not do)
    };
    const int rateNext = rate->nextRateShow;
    const std::vector<Row> rows = {
        {"saved", SDLK_RETURN, true, {}},
        {"saved", SDLK_SPACE, true, [&] { EXPECT_FALSE(rec()->recFlag) << "Space also recorded"; }},
        {"saved", SDLK_ESCAPE, true, [&] { EXPECT_TRUE(Hidden(menu()->label_Exit.get())); }},
        {"error", SDLK_RETURN, true, {}},
        {"error", SDLK_SPACE, true, [&] { EXPECT_FALSE(rec()->recFlag); }},
        {"error", SDLK_ESCAPE, true, [&] { EXPECT_TRUE(Hidden(menu()->label_Exit.get())); }},
        {"quit", SDLK_SPACE, false, [&] { EXPECT_FALSE(scene_.quitRequested()); }},
        {"quit", SDLK_ESCAPE, true, [&] { EXPECT_FALSE(scene_.quitRequested()); }},
        {"start over", SDLK_SPACE, false, [&] { EXPECT_NE(rec()->round().step, 0); }},
        {"start over", SDLK_ESCAPE, true,
         [&] {
             Seconds(0.5f);
             EXPECT_NE(rec()->round().step, 0) << "Escape answers No";
             EXPECT_TRUE(rec()->round().solves[0]) << "the imitation is lost";
             EXPECT_TRUE(Hidden(menu()->label_Exit.get()));
         }},
        {"start over", SDLK_RETURN, true,
         [&] { EXPECT_TRUE(Until([&] { return SettledAt(0); })) << "Enter answers Yes"; }},
        {"rate", SDLK_RETURN, false,
         [&] { EXPECT_EQ(rate->nextRateShow, rateNext) << "rated without stars"; }},
        {"rate", SDLK_ESCAPE, true, [&] { EXPECT_NE(rate->nextRateShow, rateNext) << "Escape is Later"; }},
        {"rate, a star chosen", SDLK_RETURN, true, [&] { EXPECT_EQ(rate->nextRateShow, -1) << "rated"; }},
        {"thanks", SDLK_RETURN, true, {}},
        {"thanks", SDLK_ESCAPE, true, {}},
        {"donation", SDLK_RETURN, true, {}},
        {"donation", SDLK_ESCAPE, true, {}},
        // Last: it ends the game.
        {"quit", SDLK_RETURN, false,
         [&] { EXPECT_TRUE(scene_.quitRequested()) << "Enter confirms the quit"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.panel) + " × " + SDL_GetKeyName(row.key));
        const Panel* panel = nullptr;
        for (const Panel& p : panels)
            if (std::string(p.name) == row.panel) panel = &p;
        ASSERT_TRUE(panel);
        UI_LabelEasing* label = panel->open();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Until([&] { return label && !label->isHided && !label->inProcess; }, 2.f));
        Key(row.key);
        Seconds(0.5f);
        if (row.closes)
            EXPECT_TRUE(Hidden(label)) << "the key left the panel up";
        else
            EXPECT_FALSE(label->isHided) << "the key closed the panel";
        if (row.then) row.then();
        // Whatever is still up goes, for the next row.
        for (UI_LabelEasing* l : {menu()->label_Saved.get(), menu()->label_Error.get(),
                                  menu()->label_Exit.get(), menu()->label_StartOver.get(),
                                  rate->lab_RateThisApp, rate->lab_ThankForRating, donate->lab_DonateInfo})
            if (!l->isHided) l->HideForced();
        Frames(2);
    }
}

// A click whose press and release come in one frame opens a panel every time, not only before the panel
// has been closed once (the press that showed the panel was also taken as a press outside it).
TEST_F(Panels, AClickWithPressAndReleaseInOneFrameWorksOnEveryButtonEveryTime) {
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE("time " + std::to_string(time + 1));
        Tap(menu()->mBtn_Step0_Settings->gameObject(), "⚙");
        ASSERT_TRUE(Until([&] { return Shown(menu()->label_Settings); }, 2.f)) << "the settings";
        Seconds(0.4f);  // the screen's children grow in
        Tap(menu()->label_Settings->gameObject()->FindChild("Back"), "Back");
        ASSERT_TRUE(Until([&] { return Hidden(menu()->label_Settings.get()); }, 2.f));
    }
    RoundWith(1);
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE("start over, time " + std::to_string(time + 1));
        Tap(menu()->label_Step1_StartOver->gameObject(), "start over");
        ASSERT_TRUE(Until([&] { return Shown(menu()->label_StartOver); }, 2.f)) << "the question";
        Tap(menu()->label_StartOver->gameObject()->FindChild("No"), "No");
        ASSERT_TRUE(Until([&] { return Hidden(menu()->label_StartOver.get()); }, 2.f));
        EXPECT_NE(rec()->round().step, 0);
    }
    Click(menu()->label_Step1_StartOver->gameObject(), "start over");
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_StartOver); }, 2.f));
    Tap(menu()->label_StartOver->gameObject()->FindChild("Yes"), "Yes");
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    ToTheResult();
    ASSERT_TRUE(Until([&] { return rec()->round().step == 3; }));
    Click(menu()->mBtn_Step3_PlaySolve, "play the result");
    ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec()->isPlayState; }, 40.f));
    Seconds(1.5f);
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE("save, time " + std::to_string(time + 1));
        Tap(Find("Step4_Save"), "save");
        ASSERT_TRUE(Until([&] { return Shown(menu()->label_Save); }, 2.f)) << "the save panel";
        Tap(menu()->label_Save->gameObject()->FindChild("Cancel"), "Cancel");
        ASSERT_TRUE(Until([&] { return Hidden(menu()->label_Save.get()); }, 2.f));
    }
}

TEST_F(Panels, StartOverAsksOnlyOnceAPieceIsImitatedAndBackspaceTwiceNeverAsks) {
    // Nothing imitated: at once.
    RoundWith(0);
    StartOverButton();
    EXPECT_TRUE(menu()->label_StartOver->isHided) << "asked with nothing to lose";
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    // One imitated: the question, and No keeps the round as it was.
    RoundWith(1);
    const AudioClipPtr imitation = rec()->round().solves[0];
    StartOverButton();
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_StartOver); }, 2.f));
    Click(menu()->label_StartOver->gameObject()->FindChild("No"), "No");
    Seconds(0.5f);
    EXPECT_NE(rec()->round().step, 0);
    EXPECT_EQ(rec()->round().solves[0], imitation);
    // Backspace twice: at once, and its toast goes as the start-over begins.
    Key(SDLK_BACKSPACE);
    ASSERT_TRUE(Until([&] { return Find("ToastMessage") != nullptr; }, 1.f)) << "the Backspace toast";
    Key(SDLK_BACKSPACE);
    EXPECT_TRUE(menu()->label_StartOver->isHided) << "Backspace twice asked";
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    EXPECT_EQ(Find("ToastMessage"), nullptr) << "the Backspace toast stays over the first step";
}

TEST_F(Panels, TheQuitPromptSaysWhenTheResultIsNotSaved) {
    auto unsavedShown = [&] {
        Key(SDLK_ESCAPE);
        EXPECT_TRUE(Until([&] { return Shown(menu()->label_Exit); }, 2.f));
        const bool shown = menu()->txt_ExitUnsaved->gameObject()->activeInHierarchy();
        Key(SDLK_ESCAPE);
        EXPECT_TRUE(Until([&] { return Hidden(menu()->label_Exit.get()); }, 2.f));
        return shown;
    };
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    EXPECT_FALSE(unsavedShown()) << "at the start";
    ToTheResult();
    EXPECT_TRUE(unsavedShown()) << "with the result just put together";
    Click(menu()->mBtn_Step3_PlaySolve, "play the result");
    ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec()->isPlayState; }, 40.f));
    Seconds(1.5f);
    Key(SDLK_s);
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_Save); }, 2.f));
    Key(SDLK_o);  // the original only
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_Saved); }, 3.f));
    Key(SDLK_RETURN);
    ASSERT_TRUE(Until([&] { return Hidden(menu()->label_Saved.get()); }, 2.f));
    EXPECT_TRUE(unsavedShown()) << "with only the original saved";
    Key(SDLK_s);
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_Save); }, 2.f));
    Key(SDLK_s);
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_Saved); }, 3.f));
    Key(SDLK_RETURN);
    ASSERT_TRUE(Until([&] { return Hidden(menu()->label_Saved.get()); }, 2.f));
    EXPECT_FALSE(unsavedShown()) << "with the result saved";
}

// The new panels in both languages, for the eye (e2e-screenshots/<test>/).
class PanelLooks : public Panels, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        Panels::SetUp();
    }
    void TearDown() override {
        Panels::TearDown();
        Locale::SetOverride(std::nullopt);
    }
};

TEST_P(PanelLooks, TheStartOverQuestionAndTheQuitPromptWithAnUnsavedResult) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    ToTheResult();
    StartOverButton();
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_StartOver); }, 2.f));
    GameObject* question = menu()->label_StartOver->gameObject();
    EXPECT_EQ(question->FindChild("Title")->GetComponent<Text>()->text,
              ru ? "Начать заново?" : "Start over?");
    EXPECT_EQ(question->FindChild("Text")->GetComponent<Text>()->text,
              ru ? "Повторы этого раунда пропадут." : "This round's imitations will be lost.");
    Shot("start-over-question");
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Until([&] { return Hidden(menu()->label_StartOver.get()); }, 2.f));
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Until([&] { return Shown(menu()->label_Exit); }, 2.f));
    EXPECT_EQ(menu()->txt_ExitUnsaved->text, ru ? "Ваш результат не сохранён." : "Your result is not saved.");
    Shot("quit-unsaved");
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelLooks,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
