// Whole rounds of the game through the real event path (see GameFixture.h): by clicks, by keys, from a
// dropped file, and with the outreach panels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "dsp/RoundProcessing.h"
#include "e2e/GameFixture.h"
#include "outreach/Donate.h"
#include "outreach/OutreachFixture.h"
#include "outreach/RateThisApp.h"

namespace {

using namespace e2etest;

class GameRound : public GameFixture {};

TEST_F(GameRound, ARoundPlayedByClicksEndsWithTheOriginalAndTheResultSavedInTheMusicFolder) {
    PlayRoundByClicks();
    ExpectTwoSavedFiles();
    // Without a donation address the settings screen has no Donate button and no panel comes up.
    EXPECT_FALSE(game_.menu->mBtn_Settings_Donate->gameObject()->activeSelf());
    EXPECT_TRUE(Donate::main->lab_DonateInfo->isHided);
}

TEST_F(GameRound, AFileDroppedAtStepZeroIsTakenAsTheOriginalWithTheRefusalsOfARecordedOne) {
    Recorder* rec = game_.recorder;
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
    const fs::path dir = testenv::FreshDir("drops");
    // Not audio: nothing happens but a line that says why.
    const fs::path text = dir / "notes.txt";
    std::FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not audio", f);
    std::fclose(f);
    Drop(text);
    ASSERT_TRUE(Until([&] { return Settled(); }));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Cannot read " + text.string()));
    EXPECT_FALSE(rec->processingOriginal());
    // Silence is refused as a silent recording would be, with the error panel at step 0, but in words of a
    // file: the microphone is not at fault, so its OK closes the panel instead of opening the settings.
    ASSERT_EQ(testenv::Shell("sox -n -r 22050 -c 1 '" + (dir / "silence.wav").string() + "' trim 0 2"), 0);
    Drop(dir / "silence.wav");
    ASSERT_TRUE(Until([&] { return !rec->processingOriginal() && Settled(); }));
    EXPECT_TRUE(Shown(game_.menu->label_Error));
    EXPECT_EQ(game_.menu->langError_txt->lastErrorID, kRoundErrorSilentFile);
    EXPECT_EQ(game_.menu->langError_txt->text->text,
              "The file is silent: there is no sound in it to play with. Try another file.");
    Click(game_.menu->label_Error->gameObject()->FindChild("OK"), "OK");
    ASSERT_TRUE(Until(
        [&] { return game_.menu->label_Error->isHided && !game_.menu->label_Error->inProcess; }, 2.f));
    Seconds(0.5f);
    EXPECT_TRUE(game_.menu->label_Settings->isHided);
    // The phrase: the round starts with its slices.
    Drop(phrase_);
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    EXPECT_GE(rec->round().pieces.size(), 1u);
    Shot("1-from-file");
    // At step 1 a drop is refused.
    Drop(phrase_);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "only at step 0"));
    EXPECT_EQ(rec->round().step, 1);
}

TEST_F(GameRound, TheCommandLinesOriginalWaitsForAPanelToCloseAndThenStartsTheRound) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
    // A panel up when the original is due (the no-microphone panel at start-up is one): it waits.
    menu->label_Settings->Show();
    game_.controller->originalFile = phrase_.string();
    Seconds(1.5f);
    EXPECT_EQ(rec->round().step, 0);
    EXPECT_FALSE(rec->processingOriginal());
    EXPECT_FALSE(log_.Contains(LogLevel::Warning, "only at step 0")) << "the original was thrown away";
    Click(menu->label_Settings->gameObject()->FindChild("Back"), "Back");
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    EXPECT_GE(rec->round().pieces.size(), 1u);
}

TEST_F(GameRound, ARoundPlayedWithTheKeysOnlyEndsTheSameWayAndBackspaceTwiceStartsOver) {
    PlayRoundByKeys();
    ExpectTwoSavedFiles();
    Key(SDLK_BACKSPACE);
    EXPECT_NE(Find("ToastMessage"), nullptr) << "the first Backspace says what the second does";
    Frames(10);
    EXPECT_EQ(game_.recorder->round().step, 4);
    Key(SDLK_BACKSPACE);
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    Seconds(1.2f);
    EXPECT_TRUE(Donate::main->lab_DonateInfo->isHided) << "no donation panel without a donation address";
    Shot("0-again");
    // After the step changes of a whole round the back key still offers to quit.
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Until([&] { return Shown(game_.menu->label_Exit); }, 2.f));
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(
        Until([&] { return game_.menu->label_Exit->isHided && !game_.menu->label_Exit->inProcess; }, 2.f));
}

// The same game with a donation address whose server gives an accepted reply (a scripted HTTP client).
class GameRoundDonation : public GameRound {
  protected:
    void SetUp() override {
        setenv("TALOMIR_DONATION_URL", "https://donate.invalid", 1);
        setenv("TALOMIR_DONATION_SECRET", outreachtest::kSecret.c_str(), 1);
        fake_ = std::make_shared<FakeHttp>();
        fake_->respond = [](const HttpRequest& r) {
            return FakeHttp::ReplyWith(outreachtest::SignedReply(outreachtest::RequestJson(r)));
        };
        Http::SetBackend(fake_);
        GameRound::SetUp();
    }
    void TearDown() override {
        GameRound::TearDown();
        Http::SetBackend(nullptr);
        unsetenv("TALOMIR_DONATION_URL");
        unsetenv("TALOMIR_DONATION_SECRET");
    }
    bool Hidden(UI_LabelEasing* l) const { return l->isHided && !l->inProcess; }
    std::shared_ptr<FakeHttp> fake_;
};

TEST_F(GameRound, TheOutreachPanelsAreBuiltAboveTheScreensAndRestTheKeys) {
    ASSERT_NE(Donate::main, nullptr);
    ASSERT_NE(RateThisApp::main, nullptr);
    const auto& panels = game_.controller->panels;
    for (UI_LabelEasing* panel : {Donate::main->lab_DonateInfo, RateThisApp::main->lab_RateThisApp,
                                  RateThisApp::main->lab_ThankForRating}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->gameObject()->parent(), game_.canvas->gameObject()) << panel->gameObject()->name;
        EXPECT_NE(std::find(panels.begin(), panels.end(), Ref<UI_LabelEasing>(panel)), panels.end())
            << panel->gameObject()->name << " does not rest the keys";
    }
    EXPECT_GT(Donate::main->lab_DonateInfo->gameObject()->GetSiblingIndex(),
              game_.menu->label_Settings->gameObject()->GetSiblingIndex())
        << "the Donate button's panel must cover the settings screen";
    EXPECT_NE(ObjectTemplates::main->pfb_BarDonationInfoCard.build, nullptr);
    // No address configured: no request, the button stays off.
    Frames(5);
    EXPECT_FALSE(game_.menu->mBtn_Settings_Donate->gameObject()->activeSelf());
    EXPECT_EQ(Donate::main->fetchOutcome, "no address");
    Key(SDLK_m);
    Frames(30);
    EXPECT_TRUE(Donate::main->lab_DonateInfo->isHided) << "M has nothing to show without a donation address";
}

TEST_F(GameRoundDonation, AnAcceptedReplySwitchesTheDonateButtonWhichShowsThePanel) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    Donate* donate = Donate::main;
    ASSERT_TRUE(
        Until([&] { return donate->isDonationInit && rec->isMicrophoneInitialized && Settled(); }, 5.f))
        << LogText();
    EXPECT_TRUE(menu->mBtn_Settings_Donate->gameObject()->activeSelf());
    // Donate and Back share their row side by side.
    auto* back = menu->label_Settings->gameObject()->FindChild("Back")->GetComponent<RectTransform>();
    auto* donateRect = menu->mBtn_Settings_Donate->gameObject()->GetComponent<RectTransform>();
    EXPECT_GE(back->anchoredPosition().x - donateRect->anchoredPosition().x,
              0.5f * (back->size().x + donateRect->size().x));
    Click(menu->mBtn_Step0_Settings, "settings");
    ASSERT_TRUE(Until([&] { return Shown(menu->label_Settings); }, 3.f));
    Shot("settings-donate");
    Click(menu->mBtn_Settings_Donate, "Donate");
    ASSERT_TRUE(Until([&] { return Shown(donate->lab_DonateInfo); }, 2.f));
    EXPECT_TRUE(donate->rt_footer->gameObject()->activeSelf());
    Shot("donation-panel");
    Key(SDLK_SPACE);
    EXPECT_FALSE(rec->recFlag) << "the game's keys rest under the donation panel";
    Click(donate->rt_footer->gameObject()->FindChild("Close"), "Close");
    ASSERT_TRUE(Until([&] { return Hidden(donate->lab_DonateInfo); }, 2.f));
    // A later rejected reply switches it off again.
    donate->OnDonateButtonState.Invoke(false);
    EXPECT_FALSE(menu->mBtn_Settings_Donate->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(back->anchoredPosition().x, 0.f) << "Back alone stands in the middle again";
}

TEST_F(GameRoundDonation, TheMKeyAndTheStartOverOnScheduleShowTheDonationPanel) {
    Menu* menu = game_.menu;
    Donate* donate = Donate::main;
    ASSERT_TRUE(Until([&] { return donate->isDonationInit && Settled(); }, 5.f)) << LogText();
    ASSERT_TRUE(Hidden(donate->lab_DonateInfo)) << "the first start shows nothing";

    Key(SDLK_m);
    ASSERT_TRUE(Until([&] { return Shown(donate->lab_DonateInfo); }, 2.f)) << "M shows the panel";
    Click(donate->rt_footer->gameObject()->FindChild("Close"), "Close");
    ASSERT_TRUE(Until([&] { return Hidden(donate->lab_DonateInfo); }, 2.f));

    // A start-over before the panel's turn shows nothing; once its turn has come it does, once a run.
    donate->donateRound = 2;
    donate->nextDonateShow = Globals::systemCounter;
    Globals::roundCounter = 1;
    menu->StartOver();
    Seconds(1.2f);
    EXPECT_TRUE(Hidden(donate->lab_DonateInfo)) << "one game is not enough";
    Globals::roundCounter = 2;
    menu->StartOver();
    ASSERT_TRUE(Until([&] { return Shown(donate->lab_DonateInfo); }, 2.f));
    EXPECT_TRUE(donate->isShowed);
    EXPECT_EQ(donate->nextDonateShow, Globals::systemCounter + 4);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), Globals::systemCounter + 4);
    Click(donate->rt_footer->gameObject()->FindChild("DontShowAgain"), "Don't show again");
    ASSERT_TRUE(Until([&] { return Hidden(donate->lab_DonateInfo); }, 2.f));
    Globals::roundCounter = 5;
    menu->StartOver();
    Key(SDLK_m);
    Seconds(1.2f);
    EXPECT_TRUE(Hidden(donate->lab_DonateInfo)) << "never again after Don't show again, not even by M";
}

}  // namespace
