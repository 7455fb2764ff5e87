// What the round's screens say and show as the state changes, in both languages, through the real event
// path (see GameFixture.h): the Stop caption and the hints while recording and playing (click and hold
// mode), the put-together step's one way back, and a new round that shows nothing of the one before.
// Screenshots of the changed screens go to e2e-screenshots/<test>/<language>/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>

#include "e2e/GameFixture.h"
#include "platform/Renderer.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"

namespace {

using namespace e2etest;

struct Words {
    const char* en;
    const char* ru;
};

class RoundLooks : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        ru_ = GetParam() == SystemLanguage::Russian;
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        long_ = testenv::FreshDir("looks") / "long.wav";
        ASSERT_EQ(testenv::Shell("espeak-ng -s 120 -w '" + long_.string() +
                                 "' 'one, two, three, four, five, six, seven, eight'"),
                  0);
    }
    void TearDown() override {
        GameFixture::TearDown();
        Settings::recordClick = true;
        Locale::SetOverride(std::nullopt);
    }
    Recorder* rec() { return game_.recorder; }
    Menu* menu() { return game_.menu; }
    std::string In(const Words& w) const { return ru_ ? w.ru : w.en; }
    std::string Caption(const Ref<MenuButton>& b) {
        GameObject* o = b->gameObject()->FindChild(b->gameObject()->name + "_Caption");
        return o ? o->GetComponent<Text>()->text : "(no caption)";
    }
    std::string Tip(int step) { return menu()->txt_Tips[size_t(step)]->text; }
    void NewRound(const fs::path& file) {
        ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
        Drop(file);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    }
    void ImitateTo(int solved) {
        for (int k = rec()->round().solved; k < solved; ++k) {
            RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == k + 1; }));
        }
    }
    bool ru_ = false;
    fs::path long_;
};

TEST_P(RoundLooks, TheCaptionsAndHintsSayWhatToDoNowInClickAndHoldMode) {
    const Words record{"Record", "Запись"}, play{"Play", "Слушать"}, stop{"Stop", "Стоп"},
        pressDone{"Press ■ when you are done", "Нажмите ■, когда закончите"},
        releaseDone{"Release when you are done", "Отпустите, когда закончите"},
        tip0{"Press ● and say a short phrase", "Нажмите ● и скажите короткую фразу"},
        holdTip0{"Hold ● and say a short phrase", "Удерживайте ● и скажите короткую фразу"},
        tip1{"Listen to the reversed piece ▶, then repeat it ● as closely as you can",
             "Послушайте перевёрнутый кусочек ▶ и повторите его ● как можно точнее"},
        holdTip1{"Listen to the reversed piece ▶, then hold ● and repeat it",
                 "Послушайте перевёрнутый кусочек ▶ и повторите его, удерживая ●"};
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    // Click mode: ● toggles to ■, captioned Stop, and the hint says how to end the take.
    EXPECT_EQ(Tip(0), In(tip0));
    EXPECT_EQ(Caption(menu()->mBtn_Step0_Record), In(record));
    Click(menu()->mBtn_Step0_Record, "record");
    ASSERT_TRUE(rec()->recFlag);
    Frames(2);
    EXPECT_EQ(Caption(menu()->mBtn_Step0_Record), In(stop));
    EXPECT_EQ(Tip(0), In(pressDone));
    Shot("0-recording");
    // Thrown away (as an error panel's start-over does): the caption and the hint are back at rest.
    menu()->StartOver();
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    EXPECT_EQ(Caption(menu()->mBtn_Step0_Record), In(record));
    EXPECT_EQ(Tip(0), In(tip0));
    NewRound(long_);
    EXPECT_EQ(Tip(1), In(tip1));
    // Playing: ■ captioned Stop, and it stops.
    Click(menu()->mBtn_Step1_PlaySegment, "play");
    ASSERT_TRUE(rec()->isPlayState);
    Frames(2);
    EXPECT_EQ(Caption(menu()->mBtn_Step1_PlaySegment), In(stop));
    Shot("1-playing");
    Click(menu()->mBtn_Step1_PlaySegment, "stop");
    ASSERT_TRUE(Until([&] { return !rec()->isPlayState; }, 0.5f)) << "■ did not stop the playback";
    Frames(2);
    EXPECT_EQ(Caption(menu()->mBtn_Step1_PlaySegment), In(play));
    Click(menu()->mBtn_Step1_RecordSolveSegment, "record the imitation");
    ASSERT_TRUE(rec()->recFlag);
    Frames(2);
    EXPECT_EQ(Tip(1), In(pressDone));
    EXPECT_EQ(Caption(menu()->mBtn_Step1_RecordSolveSegment), In(stop));
    Seconds(1.f);
    Click(menu()->mBtn_Step1_RecordSolveSegment, "stop");
    ASSERT_TRUE(Until([&] { return Settled() && !rec()->recFlag; }));
    EXPECT_EQ(Tip(1), In(tip1));

    // Hold mode (as the settings' Save sets it): the hints say hold, and release while recording.
    Settings::recordClick = false;
    menu()->SetRecordButtonsType(false);
    Frames(2);
    EXPECT_EQ(Tip(1), In(holdTip1));
    EXPECT_EQ(Tip(0), In(holdTip0));
    ASSERT_TRUE(Until([&] { return !rec()->isPlayState && SettledAt(1); }));
    {
        PushKey(SDL_KEYDOWN, SDLK_SPACE);
        Frames(3);
        ASSERT_TRUE(rec()->recFlag) << "holding Space records";
        EXPECT_EQ(Tip(1), In(releaseDone));
        Shot("1-holding");
        Seconds(1.f);
        PushKey(SDL_KEYUP, SDLK_SPACE);
        Frames(3);
        EXPECT_FALSE(rec()->recFlag);
        ASSERT_TRUE(Until([&] { return Settled(); }));
    }
    Shot("1-hold-mode");
}

TEST_P(RoundLooks, ThePutTogetherStepHasOneWayBackAndTheLastHintPromisesOneSaveAtATime) {
    NewRound(long_);
    ImitateTo(int(rec()->round().pieces.size()));
    ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    Seconds(0.5f);
    Shot("2-put-together");
    auto shown = [&](const Ref<MenuButton>& b) {
        auto* label = b->gameObject()->GetComponent<UI_LabelEasing>();
        return label && !label->isHided;
    };
    EXPECT_FALSE(shown(menu()->mBtn_Step1_PrevSegment)) << "Previous beside Back";
    EXPECT_FALSE(shown(menu()->mBtn_Step1_NextSegment));
    EXPECT_TRUE(Shown(menu()->label_Step2_Back));
    // Back (or Left) returns to the last piece, with Previous and Next again.
    Key(SDLK_LEFT);
    ASSERT_TRUE(Until([&] { return SettledAt(1); }));
    EXPECT_EQ(rec()->round().piece, int(rec()->round().pieces.size()) - 1);
    EXPECT_TRUE(shown(menu()->mBtn_Step1_PrevSegment));
    EXPECT_TRUE(shown(menu()->mBtn_Step1_NextSegment));
    Click(menu()->mBtn_Step1_NextSegment, "next");
    ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    Click(menu()->label_Step2_Complete->gameObject(), "put together");
    ASSERT_TRUE(Until([&] { return SettledAt(3); }));
    Click(menu()->mBtn_Step3_PlaySolve, "play the result");
    ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec()->isPlayState; }, 40.f));
    Seconds(1.5f);
    EXPECT_EQ(Tip(4), In({"Compare it with the original, or save either of them",
                          "Сравните с оригиналом или сохраните любую из записей"}));
    Shot("4-final");
}

// A new round after one whose pieces were all imitated: its progress dots, counter and hints start clean.
TEST_P(RoundLooks, ANewRoundShowsNothingOfTheRoundBefore) {
    NewRound(long_);
    const int count = int(rec()->round().pieces.size());
    ASSERT_GE(count, 2);
    ImitateTo(count);
    ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    NewRound(long_);
    Seconds(0.5f);
    Shot("1-new-round");
    EXPECT_EQ(rec()->round().solved, 0);
    EXPECT_EQ(menu()->mat_SegmentLine->GetInt("_SolvedSegments"), 0) << "the dots show the round before";
    EXPECT_EQ(menu()->mat_SegmentLine->GetInt("_SegmentID"), 0);
    EXPECT_EQ(menu()->txt_SegmentID->text.substr(0, menu()->txt_SegmentID->text.find(' ')),
              ru_ ? "Кусочек" : "Piece");
    EXPECT_NE(menu()->txt_SegmentID->text.find(" 1/" + std::to_string(rec()->round().pieces.size())),
              std::string::npos)
        << menu()->txt_SegmentID->text;
}

INSTANTIATE_TEST_SUITE_P(Languages, RoundLooks,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
