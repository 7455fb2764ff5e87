// The score beside the piece counter through the real event path (see GameFixture.h): it is the score of
// the piece the counter names, nothing until that piece has one; and a new round shows none of the rows
// of the round before. (The rows over the strips: tests/recording/RoundScoreTest.cpp.) Screenshots go to
// e2e-screenshots/<test>/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>

#include "e2e/GameFixture.h"
#include "platform/SystemLanguage.h"
#include "recording/RoundScore.h"
#include "ui/ScoreStars.h"

namespace {

using namespace e2etest;

class CounterScore : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        long_ = testenv::FreshDir("counter") / "long.wav";
        ASSERT_EQ(testenv::Shell("espeak-ng -s 120 -w '" + long_.string() +
                                 "' 'one, two, three, four, five, six, seven, eight'"),
                  0);
        stars_ = Find("Score")->GetComponent<ScoreStars>();
        score_ = Find("Score")->GetComponent<RoundScore>();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Locale::SetOverride(std::nullopt);
    }
    Recorder* rec() { return game_.recorder; }
    Menu* menu() { return game_.menu; }
    void NewRound() {
        ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
        Drop(long_);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    }
    void Imitate(int k) {
        RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
        ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved >= k + 1; }));
        ASSERT_TRUE(
            Until([&] { return int(score_->slices.size()) > k && score_->slices[size_t(k)].scored; }));
        Frames(2);
    }
    // The stars the counter's row shows: -1 while hidden, 0 for its "try again".
    int CounterShows() const {
        return stars_->counterRow.root && stars_->counterRow.root->activeInHierarchy()
                   ? stars_->counterRow.shown
                   : -1;
    }
    int StarsOf(size_t k) const {
        const RoundScore::Slice& s = score_->slices[k];
        return s.silent ? 0 : s.stars;
    }
    int StripRowsShown() const {
        int n = 0;
        for (const auto& row : stars_->stripRows) n += row.root && row.root->activeInHierarchy();
        return n;
    }

    fs::path long_;
    ScoreStars* stars_ = nullptr;
    RoundScore* score_ = nullptr;
};

TEST_P(CounterScore, TheCounterTellsTheScoreOfThePieceItNamesAndANewRoundStartsWithoutRows) {
    NewRound();
    ASSERT_GE(rec()->round().pieces.size(), 2u);
    Imitate(0);
    ASSERT_EQ(rec()->round().piece, 1);
    Seconds(0.5f);
    Shot("1-next-piece");
    EXPECT_EQ(CounterShows(), -1) << "piece 2 has no score yet";

    Key(SDLK_LEFT);
    ASSERT_TRUE(Until([&] { return Settled() && rec()->round().piece == 0; }));
    Seconds(0.5f);
    EXPECT_EQ(CounterShows(), StarsOf(0)) << "back at piece 1, its own score";
    Shot("1-first-piece");
    Key(SDLK_RIGHT);
    ASSERT_TRUE(Until([&] { return Settled() && rec()->round().piece == 1; }));
    Frames(2);
    EXPECT_EQ(CounterShows(), -1) << "on to piece 2 again, no score";

    // The rows over the strips lie under every panel and its dimming layer.
    ASSERT_FALSE(stars_->stripRows.empty());
    GameObject* layer = stars_->stripRows[0].root->parent();
    for (const auto& row : stars_->stripRows) EXPECT_EQ(row.root->parent(), layer);
    ASSERT_TRUE(layer && layer->parent());
    for (const Ref<UI_LabelEasing>& panel : game_.controller->panels) {
        if (!panel || panel->gameObject()->parent() != layer->parent()) continue;
        EXPECT_LT(layer->GetSiblingIndex(), panel->gameObject()->GetSiblingIndex())
            << "the score rows above " << panel->gameObject()->name;
    }

    // Started over with the rows of this round on screen, a new round shows none of them.
    Key(SDLK_LEFT);
    ASSERT_TRUE(Until([&] { return Settled() && rec()->round().piece == 0; }));
    Frames(2);
    ASSERT_GT(StripRowsShown() + (CounterShows() >= 0), 0) << "the round had rows to carry over";
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    NewRound();
    Seconds(0.5f);
    Shot("1-new-round");
    EXPECT_EQ(StripRowsShown(), 0) << "a row of the round before";
    EXPECT_EQ(CounterShows(), -1) << "the counter shows a score of the round before";
}

INSTANTIATE_TEST_SUITE_P(Languages, CounterScore,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
