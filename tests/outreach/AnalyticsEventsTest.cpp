#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "outreach/AnalyticsEvents.h"
#include "platform/Log.h"
#include "support/TestEnv.h"

namespace {

class AnalyticsEventsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = testenv::FreshDir("data");
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        unsetenv("TALOMIR_DEVELOPMENT");
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", (testenv::Home() / ".local/share").c_str(), 1);
        setenv("TALOMIR_DEVELOPMENT", "1", 1);
    }
    std::vector<std::string> Lines() const {
        std::ifstream in(AnalyticsEvents::FilePath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::filesystem::path data_;
};

}  // namespace

TEST_F(AnalyticsEventsFile, EachEventIsOneJsonLineWithItsValuesInOrder) {
    struct Case {
        std::function<void()> send;
        std::string line;  // after the time
    };
    const Case cases[] = {
        {[] { AnalyticsEvents::SendRateThisApp(3, false, false); },
         R"("name":"RateThisApp","values":{"grade":3,"rateLater":false,"rateNever":false}})"},
        {[] { AnalyticsEvents::SendLevelFinished(1, 2, 3); },
         R"("name":"LevelFinished","values":{"level_ID":1,"levelDuration":2,"nodeRotations":3}})"},
        {[] { AnalyticsEvents::SendBuyNoAds(-7); }, R"("name":"BuyNoAds","values":{"purchase_ID":-7}})"},
        {[] { AnalyticsEvents::SendExitApp(1, 2, 3, 4, 5, 6); },
         R"("name":"ExitApp","values":{"sessionLength":1,"sessionLevelsCount":2,"lastLevelDuration":3,)"
         R"("lastLevelNodeRotations":4,"levelProgress":5,"currentLevelID":6}})"},
        {[] { AnalyticsEvents::SendCompleteRewardedVideo(10, 20); },
         R"("name":"CompleteRewardedVideo","values":{"currentLevelTime":10,"currentLevelNodeRotations":20,)"
         R"("currentLevelID":20}})"},
        {[] { AnalyticsEvents::SendClickRewardedVideo(11, 21); },
         R"("name":"ClickRewardedVideo","values":{"currentLevelTime":11,"currentLevelNodeRotations":21,)"
         R"("currentLevelID":21}})"},
    };
    for (const auto& c : cases) c.send();
    auto lines = Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        // {"time":"2026-03-15T02:05:09.120Z",…
        ASSERT_EQ(lines[i].rfind("{\"time\":\"", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(9 + 24, 2), "\",") << lines[i];
        EXPECT_EQ(lines[i][9 + 23], 'Z');
        EXPECT_EQ(lines[i].substr(9 + 24 + 2), cases[i].line);
    }
    EXPECT_EQ(AnalyticsEvents::FilePath(), data_ / "talomir" / "events.jsonl");
    struct stat st {};
    ASSERT_EQ(::stat(AnalyticsEvents::FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((data_ / "talomir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AnalyticsEventsFile, ADevelopmentRunOnlyLogsTheEvent) {
    setenv("TALOMIR_DEVELOPMENT", "1", 1);
    LogCapture log;
    AnalyticsEvents::SendRateThisApp(0, true, false);
    EXPECT_TRUE(AnalyticsEvents::IsDevelopment());
    EXPECT_FALSE(std::filesystem::exists(AnalyticsEvents::FilePath()));
    EXPECT_TRUE(log.Contains(LogLevel::Info, R"("grade":0,"rateLater":true,"rateNever":false)"));
}

TEST_F(AnalyticsEventsFile, AFolderThatCannotBeWrittenLosesOnlyTheEventsWithOneWarning) {
    std::ofstream(data_ / "talomir") << "a file where the folder should be";
    LogCapture log;
    AnalyticsEvents::SendBuyNoAds(1);
    AnalyticsEvents::SendBuyNoAds(2);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}
