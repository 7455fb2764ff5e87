// The player's own imitation heard again at the imitation step: the ♪ button beside Play and the I key
// play the current piece's imitation (its ■ stops it), and both do nothing for a piece not imitated yet
// or while a take runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include "e2e/GameFixture.h"
#include "platform/AudioSource.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"

namespace {

using namespace e2etest;

class ImitationPlayback : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        long_ = testenv::FreshDir("pieces") / "long.wav";
        ASSERT_EQ(
            testenv::Shell("espeak-ng -s 120 -w '" + long_.string() + "' 'one, two, three, four, five, six'"),
            0);
    }
    void TearDown() override {
        GameFixture::TearDown();
        Locale::SetOverride(std::nullopt);
    }
    Recorder* rec() { return game_.recorder; }
    MenuButton* button() { return game_.menu->mBtn_Step1_PlayImitation.get(); }
    std::string Caption() {
        GameObject* o = button()->gameObject()->FindChild("Step1_PlayImitation_Caption");
        return o ? o->GetComponent<Text>()->text : "";
    }
    bool PlayingClip(const AudioClipPtr& clip) {
        return rec()->isPlayState && game_.player->isPlaying() && game_.player->clip() == clip;
    }
    fs::path long_;
};

TEST_P(ImitationPlayback, TheButtonAndTheIKeyPlayTheCurrentPiecesImitationAndNothingElse) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    Drop(long_);
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    ASSERT_GE(rec()->round().pieces.size(), 2u);
    ASSERT_TRUE(button()->gameObject()->activeInHierarchy()) << "no imitation button at the imitation step";

    // A piece not imitated yet: greyed, and I plays nothing.
    EXPECT_FALSE(button()->interactable);
    Key(SDLK_i);
    EXPECT_FALSE(rec()->isPlayState) << "I played something for a piece without an imitation";

    // The whole phrase of the microphone's loop: an imitation that lasts while the test looks at it.
    RecordWith(game_.menu->mBtn_Step1_RecordSolveSegment, loopSeconds_ + 0.1f, "the imitation of piece 1");
    ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == 1; }));
    ASSERT_EQ(rec()->round().piece, 1) << "the game moves on to the next piece";
    EXPECT_FALSE(button()->interactable) << "usable for piece 2, which has no imitation";
    Click(game_.menu->mBtn_Step1_PrevSegment, "◀");
    ASSERT_TRUE(Until([&] { return Settled() && !rec()->isPlayState; }));
    ASSERT_EQ(rec()->round().piece, 0);
    const AudioClipPtr imitation = rec()->round().solves[0];
    ASSERT_TRUE(imitation);
    Frames(2);
    EXPECT_TRUE(button()->interactable) << "greyed for piece 1, which has an imitation";
    Shot("imitation-button");

    // The key, then the button: each plays piece 1's imitation, shown as ■ Stop, and ■ stops it.
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    const Way ways[] = {{"I", [&] { Key(SDLK_i); }}, {"♪", [&] { Click(button()->gameObject(), "♪"); }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.press();
        ASSERT_TRUE(PlayingClip(imitation)) << "the imitation is not what plays";
        EXPECT_EQ(button()->GetState(), 1);
        EXPECT_EQ(Caption(), ru ? "Стоп" : "Stop");
        EXPECT_FALSE(game_.menu->mBtn_Step1_RecordSolveSegment->interactable) << "● usable over the playback";
        if (&way == &ways[0]) Shot("imitation-playing");
        if (&way == &ways[1]) {
            Click(button()->gameObject(), "■");
            EXPECT_FALSE(game_.player->isPlaying()) << "■ did not stop the imitation";
        }
        ASSERT_TRUE(Until([&] { return !rec()->isPlayState && Settled(); }, 10.f));
        Frames(2);
        EXPECT_EQ(button()->GetState(), 0);
        EXPECT_EQ(Caption(), ru ? "Повтор" : "Imitation");
        EXPECT_TRUE(button()->interactable);
    }

    // While the piece itself plays, the imitation waits for it.
    Click(game_.menu->mBtn_Step1_PlaySegment, "▶");
    ASSERT_TRUE(rec()->isPlayState);
    Frames(2);
    EXPECT_FALSE(button()->interactable) << "usable while the piece plays";
    ASSERT_TRUE(Until([&] { return !rec()->isPlayState && Settled(); }, 10.f));

    // A take of piece 1 again: greyed; I does not disturb it.
    Click(game_.menu->mBtn_Step1_RecordSolveSegment, "●");
    ASSERT_TRUE(rec()->recFlag);
    Frames(2);
    EXPECT_FALSE(button()->interactable) << "usable during a take";
    Key(SDLK_i);
    EXPECT_TRUE(rec()->recFlag);
    EXPECT_FALSE(game_.player->isPlaying() && game_.player->clip() == imitation);
    Seconds(1.f);
    Click(game_.menu->mBtn_Step1_RecordSolveSegment, "■");
    EXPECT_FALSE(rec()->recFlag);
}

// Every play button, however its playback was started, shows ■ captioned Stop while its clip plays (its
// next press stops it), and goes back to ▶ (or ♪) with its own caption once the clip is over.
TEST_P(ImitationPlayback, EveryPlayButtonShowsStopWhileItsClipPlays) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    Drop(long_);
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    // The whole phrase of the microphone's loop: an imitation that lasts while the test looks at it.
    RecordWith(game_.menu->mBtn_Step1_RecordSolveSegment, loopSeconds_ + 0.1f, "the imitation of piece 1");
    ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == 1; }));
    Click(game_.menu->mBtn_Step1_PrevSegment, "◀");
    ASSERT_TRUE(Until([&] { return Settled() && !rec()->isPlayState && rec()->round().piece == 0; }));
    Frames(2);

    struct Case {
        const char* name;
        MenuButton* button;
        std::function<void()> play;
        const char* caption;
        const char* captionRu;
    };
    MenuButton* piece = game_.menu->mBtn_Step1_PlaySegment.get();
    const Case cases[] = {
        {"▶ clicked", piece, [&] { Click(piece->gameObject(), "▶"); }, "Play", "Слушать"},
        {"Enter", piece, [&] { Key(SDLK_RETURN); }, "Play", "Слушать"},
        {"▶ tapped", piece, [&] { Tap(piece->gameObject(), "▶"); }, "Play", "Слушать"},
        {"♪ clicked", button(), [&] { Click(button()->gameObject(), "♪"); }, "Imitation", "Повтор"},
        {"♪ tapped", button(), [&] { Tap(button()->gameObject(), "♪"); }, "Imitation", "Повтор"},
        {"I", button(), [&] { Key(SDLK_i); }, "Imitation", "Повтор"},
        // Started by the round itself, not by a press of the button.
        {"the piece from the round", piece, [&] { rec()->PlayCurrentSegment(); }, "Play", "Слушать"},
        {"the imitation from the round", button(), [&] { rec()->PlayImitation(); }, "Imitation", "Повтор"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.button->gameObject()->name;
        auto text = [&](const std::string& child) {
            GameObject* o = c.button->gameObject()->FindChild(name + child);
            return o ? o->GetComponent<Text>() : nullptr;
        };
        ASSERT_TRUE(text("_Glyph0") && text("_Glyph1") && text("_Caption"));
        c.play();
        ASSERT_TRUE(rec()->isPlayState) << "nothing plays";
        Frames(2);
        EXPECT_FALSE(text("_Glyph0")->gameObject()->activeInHierarchy()) << "its ▶ shows while it plays";
        EXPECT_TRUE(text("_Glyph1")->gameObject()->activeInHierarchy()) << "no ■ while it plays";
        EXPECT_EQ(text("_Caption")->text, ru ? "Стоп" : "Stop");
        if (c.name == std::string("▶ clicked")) Shot("piece-playing");
        ASSERT_TRUE(Until([&] { return !rec()->isPlayState && Settled(); }, 10.f));
        Frames(2);
        EXPECT_TRUE(text("_Glyph0")->gameObject()->activeInHierarchy());
        EXPECT_FALSE(text("_Glyph1")->gameObject()->activeInHierarchy());
        EXPECT_EQ(text("_Caption")->text, ru ? c.captionRu : c.caption);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ImitationPlayback,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
