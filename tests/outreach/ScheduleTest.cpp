#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "OutreachFixture.h"
#include "outreach/AnalyticsEvents.h"
#include "platform/Log.h"

using namespace outreachtest;

namespace {

// What happened at one start: the rate prompt at start-up, the donation panel at a start-over.
struct StartRecord {
    // The start counter's value during that start, so records can be compared with the stored due
    // numbers.
    int start;
    bool rate;
    bool donation;
};

class Schedules : public OutreachFixture {
  protected:
    // `count` starts with `games` finished games each; the accepted reply comes with every start.
    std::vector<StartRecord> Run(int count, int games = 3, StartOptions options = {}) {
        std::vector<StartRecord> records;
        for (int i = 0; i < count; ++i) {
            StartGame(options);
            FinishFetch();
            bool shown = false;
            // FinishGame stands on the left so that it runs for each game. The other way round,
            // the games after the one that showed the panel would be skipped.
            for (int g = 0; g < games; ++g) shown = FinishGame() || shown;
            records.push_back({Globals::systemCounter, rate->isShowed, shown});
        }
        return records;
    }
    // Takes the member to look at as a pointer, so one function lists the starts of either kind.
    static std::vector<int> Starts(const std::vector<StartRecord>& records, bool StartRecord::*what) {
        std::vector<int> starts;
        for (const auto& r : records)
            if (r.*what) starts.push_back(r.start);
        return starts;
    }
    bool RateLabelShown() const { return !rate->lab_RateThisApp->isHided; }
    // The opacity on screen, which lags behind isHided: that flag changes as soon as a label is
    // told to show or hide.
    float Alpha(UI_LabelEasing* l) const { return l->canvasGroup->alpha; }
};

}  // namespace

TEST_F(Schedules, FreshInstallRatesAtTheFourthDonatesAtTheSixthThenEachEveryFourthTwoApart) {
    // The first start stores 4 and 6, and each showing stores the current start plus 4. The prompt
    // at 16 therefore leaves 20 and the panel at 14 leaves 18. Three games a start are enough
    // because the panel waits for two or three.
    auto records = Run(16);
    EXPECT_EQ(Starts(records, &StartRecord::rate), (std::vector<int>{4, 8, 12, 16}));
    EXPECT_EQ(Starts(records, &StartRecord::donation), (std::vector<int>{6, 10, 14}));
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 20);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), 18);
}

TEST_F(Schedules, FirstStartSeedsBothSchedulesAndShowsNothingWhateverTheGames) {
    auto records = Run(1, 10);
    EXPECT_FALSE(records[0].rate);
    EXPECT_FALSE(records[0].donation);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), 6);
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 4);
    EXPECT_FALSE(RateLabelShown());
}

TEST_F(Schedules, TheRatePromptComesOneSecondAfterStartUp) {
    // After three starts the next is the fourth, when the prompt is due.
    Run(3);
    StartGame();
    // The flag records the decision made at start-up, so it is already true while the label is
    // still invisible.
    EXPECT_TRUE(rate->isShowed);
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 8);
    rt->StepSeconds(0.9f);
    EXPECT_EQ(Alpha(rate->lab_RateThisApp), 0.f) << "still waiting out its second";
    // 1.2 seconds in all: the wait of one second, the fade of 0.1 and a little to spare.
    rt->StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(Alpha(rate->lab_RateThisApp), 1.f);
}

TEST_F(Schedules, ThePanelWaitsForTheDrawnNumberOfGames) {
    Run(5, 0);
    // Each seed replays the sixth start with its own draw. The test accepts 2 or 3 and does not
    // demand that both turn up.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Random::Seed(seed);
        Prefs::SetInt("NextDonateShow", 6);
        Prefs::SetInt("SystemCounter", 5);
        StartGame();
        FinishFetch();
        int round = donate->donateRound;
        ASSERT_TRUE(round == 2 || round == 3) << round;
        int shownAt = 0;
        for (int g = 1; g <= 5 && !shownAt; ++g)
            if (FinishGame()) shownAt = g;
        EXPECT_EQ(shownAt, round);
        EXPECT_FALSE(FinishGame()) << "once a run";
        EXPECT_EQ(Prefs::GetInt("NextDonateShow"), 10);
    }
}

TEST_F(Schedules, ThePanelShowsAfterItsDelayWithItsFooter) {
    // Makes this the tenth start, with the panel due and the prompt far off at 40, so that nothing
    // competes with the panel.
    Prefs::SetInt("SystemCounter", 9);
    Prefs::SetInt("NextDonateShow", 10);
    Prefs::SetInt("NextRateShow", 40);
    StartGame();
    FinishFetch();
    while (!FinishGame()) ASSERT_LT(Globals::roundCounter, 4);
    EXPECT_TRUE(donate->isShowed);
    EXPECT_TRUE(donate->rt_footer->gameObject()->activeSelf());
    // The new value is the current start plus 2, so the prompt moves from 40 to 12, which is
    // nearer than before.
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 12) << "the rate prompt moved two starts on";
    rt->StepSeconds(0.7f);
    EXPECT_EQ(Alpha(donate->lab_DonateInfo), 0.f);
    rt->StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(Alpha(donate->lab_DonateInfo), 1.f);
}

TEST_F(Schedules, BothDueAtOneStartThePromptWinsAndThePanelComesTwoStartsLater) {
    Run(5, 0);
    // The five starts before this played no games, so the panel has not shown. At start 6 the
    // prompt wins and sets the panel to 6 + 2 = 8, and the panel then comes on time while the
    // prompt follows at 10.
    Prefs::SetInt("NextDonateShow", 6);
    Prefs::SetInt("NextRateShow", 6);
    auto records = Run(5);
    EXPECT_EQ(Starts(records, &StartRecord::rate), (std::vector<int>{6, 10}));
    EXPECT_EQ(Starts(records, &StartRecord::donation), (std::vector<int>{8}));
}

TEST_F(Schedules, NeverMeansNeverForThePanel) {
    Run(5);
    StartGame();
    FinishFetch();
    donate->DontShowAgainDonationLabel(true);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), -1);
    // As long as each call returns false, all three games are played, enough for either draw.
    EXPECT_FALSE(FinishGame() || FinishGame() || FinishGame());
    auto records = Run(20);
    EXPECT_TRUE(Starts(records, &StartRecord::donation).empty());
    EXPECT_FALSE(Starts(records, &StartRecord::rate).empty()) << "prompts came, and left the -1 alone";
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), -1);

    // Only the "show again" answer lifts it.
    donate->DontShowAgainDonationLabel(false);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), Globals::systemCounter + 4);
    // Lifting the -1 changes only the stored date; the round of -1 keeps the panel away for the
    // rest of this run.
    EXPECT_EQ(donate->donateRound, -1);
    EXPECT_FALSE(FinishGame()) << "and not again in this run";
}

TEST_F(Schedules, AStoredNeverSurvivesAPromptAtTheSameStartWhicheverStartsFirst) {
    for (bool rateFirst : {true, false}) {
        SCOPED_TRACE(rateFirst ? "rate prompt first" : "donation first");
        // Clears what the first pass stored, so both orders begin from the same state.
        Prefs::DeleteAll();
        Prefs::SetInt("SystemCounter", 3);
        Prefs::SetInt("NextDonateShow", -1);
        Prefs::SetInt("NextRateShow", 4);
        StartOptions options;
        options.rateFirst = rateFirst;
        StartGame(options);
        EXPECT_TRUE(rate->isShowed);
        // Checked in memory and in the store, since a later save of a changed field would bring
        // the panel back.
        EXPECT_EQ(donate->nextDonateShow, -1);
        EXPECT_EQ(Prefs::GetInt("NextDonateShow"), -1);
    }
}

TEST_F(Schedules, AStoredZeroStopsThePanelForTheRunButIsStillReplaced) {
    Run(5);
    // The next start is the sixth, when the panel would normally be due, so its absence comes from
    // the zero.
    Prefs::SetInt("NextDonateShow", 0);
    StartGame();
    FinishFetch();
    EXPECT_EQ(donate->donateRound, -1);
    EXPECT_FALSE(FinishGame() || FinishGame() || FinishGame());
    // Unlike -1, a stored zero does not resist a new date.
    donate->SetNextShow(9);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), 9);
}

TEST_F(Schedules, AStoredZeroSwitchesThePromptOffWithItsKey) {
    Run(2);
    Prefs::SetInt("NextRateShow", 0);
    StartGame();
    EXPECT_FALSE(rate->gameObject()->activeSelf());
    rate->ShowByKey();
    rt->Step(2);
    EXPECT_FALSE(RateLabelShown());
}

TEST_F(Schedules, TheRKeyShowsThePromptAtOnceWhateverTheSchedule) {
    StartGame();
    EXPECT_FALSE(RateLabelShown());
    rate->ShowByKey();
    rt->Step();
    EXPECT_TRUE(RateLabelShown());
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 4) << "the key leaves the schedule alone";
}

TEST_F(Schedules, WithoutAStorePageThereIsNoPromptAndNoKey) {
    StartOptions options;
    options.storeUrl.clear();
    Run(6, 0, options);
    EXPECT_FALSE(rate->isShowed);
    EXPECT_FALSE(Prefs::HasKey("NextRateShow"));
    rate->ShowByKey();
    rt->Step(2);
    EXPECT_FALSE(RateLabelShown());
}

TEST_F(Schedules, LaterBringsThePromptBackFourStartsOn) {
    Run(3);
    StartGame();
    ASSERT_TRUE(rate->isShowed);
    rate->Later();
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), 8);
    // Plays starts 5 to 8, so the record shows both that 5 to 7 stay quiet and that 8 does not.
    auto records = Run(4, 0);
    EXPECT_EQ(Starts(records, &StartRecord::rate), (std::vector<int>{8}));
}

TEST_F(Schedules, RatingEndsThePromptForGoodAndOnlyFiveStarsOpenTheStore) {
    for (int given : {5, 4}) {
        SCOPED_TRACE(given);
        Prefs::DeleteAll();
        Browser::ClearOpened();
        StartOptions options;
        options.stars = given;
        Run(3, 0, options);
        StartGame(options);
        // Lets the one second wait and the fade finish, so that the opacity checks after Rate
        // begin from a fully visible prompt.
        rt->StepSeconds(1.5f);
        ASSERT_TRUE(RateLabelShown());
        rate->Rate();
        EXPECT_EQ(Prefs::GetInt("NextRateShow"), -1);
        EXPECT_EQ(Browser::opened(), given == 5 ? std::vector<std::string>{"https://store.example/talomir"}
                                                : std::vector<std::string>{});
        if (given == 5)
            EXPECT_EQ(Alpha(rate->lab_RateThisApp), 0.f) << "hidden at once";
        else
            EXPECT_GT(Alpha(rate->lab_RateThisApp), 0.f) << "hidden with its animation";
        // The thank-you label waits too: still transparent after 0.25 seconds, fully shown after
        // 0.45.
        rt->StepSeconds(0.25f);
        EXPECT_EQ(Alpha(rate->lab_ThankForRating), 0.f);
        rt->StepSeconds(0.2f);
        EXPECT_FLOAT_EQ(Alpha(rate->lab_ThankForRating), 1.f);
        // Twelve more starts would have held three prompts at the usual four apart.
        auto records = Run(12, 0, options);
        EXPECT_TRUE(Starts(records, &StartRecord::rate).empty());
        rate->SetNextShow(3);
        EXPECT_EQ(Prefs::GetInt("NextRateShow"), -1) << "the panel's push leaves a -1 alone";
    }
}

TEST_F(Schedules, SumsStopAtTheLargestCountInsteadOfWrappingRound) {
    // The next start is number INT_MAX, so adding 2 or 4 to it would overflow an int. The stored
    // dates stay at INT_MAX instead.
    Prefs::SetInt("SystemCounter", INT_MAX - 1);
    StartGame();
    FinishFetch();
    EXPECT_EQ(Globals::systemCounter, INT_MAX);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), INT_MAX);
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), INT_MAX);
    rate->Later();
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), INT_MAX);
    donate->DontShowAgainDonationLabel(false);
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), INT_MAX);
    // The answer above ended the panel for this run. Setting the round to 1 makes the next
    // finished game show it, so that the sum made on showing is tested as well.
    donate->donateRound = 1;
    EXPECT_TRUE(FinishGame());
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), INT_MAX);
    // The stored date still equals the current start, so only the once-a-run rule holds the panel
    // back here.
    EXPECT_FALSE(FinishGame()) << "still once a run";
}

TEST_F(Schedules, TheMKeyShowsThePanelUnlessNever) {
    StartGame();
    FinishFetch();
    // Calls the key's handler directly, so no frame has to run before the result is checked.
    donate->ShowByKey();
    EXPECT_FALSE(donate->lab_DonateInfo->isHided);
    EXPECT_TRUE(donate->rt_footer->gameObject()->activeSelf());
    donate->lab_DonateInfo->HideForced();
    donate->DontShowAgainDonationLabel(true);
    donate->ShowByKey();
    EXPECT_TRUE(donate->lab_DonateInfo->isHided);
}

TEST_F(Schedules, TheMKeyShowsNothingWithoutAnAcceptedReply) {
    // A reply that fails the check still fills the panel: its texts were vouched for by nobody.
    fake->respond = [](const HttpRequest& r) {
        std::string body = SignedReply(RequestJson(r), "[]", "", 1, "Forged");
        // The marker is 8 characters long, so this is the first character of the hash. Flipping
        // its lowest bit turns a 0 into a 1, for example: the hash is wrong but the JSON still
        // parses.
        body[body.find("\"hash\":\"") + 8] ^= 1;
        return FakeHttp::ReplyWith(body);
    };
    StartGame();
    FinishFetch();
    // Makes sure that the reply arrived and was refused, since a fetch that had not ended would
    // also leave the panel hidden.
    ASSERT_EQ(donate->fetchOutcome, "check failed");
    donate->ShowByKey();
    EXPECT_TRUE(donate->lab_DonateInfo->isHided);
    EXPECT_FALSE(donate->rt_footer->gameObject()->activeSelf());
}

TEST_F(Schedules, AnswersAreAnalyticsEvents) {
    std::filesystem::remove(AnalyticsEvents::FilePath());
    LogCapture log;
    StartOptions threeStars;
    threeStars.stars = 3;
    Run(3, 0, threeStars);
    StartGame(threeStars);
    rate->Rate();
    rate->Later();
    rate->Never();
    std::vector<std::string> events;
    for (const auto& line : log.Lines())
        if (line.text.find("Analytics event") != std::string::npos)
            events.push_back(line.text.substr(line.text.find("\"name\"")));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], R"("name":"RateThisApp","values":{"grade":3,"rateLater":false,"rateNever":false}})");
    EXPECT_EQ(events[1], R"("name":"RateThisApp","values":{"grade":0,"rateLater":true,"rateNever":false}})");
    EXPECT_EQ(events[2], R"("name":"RateThisApp","values":{"grade":0,"rateLater":false,"rateNever":true}})");
    EXPECT_FALSE(std::filesystem::exists(AnalyticsEvents::FilePath())) << "a development run writes nothing";
}
