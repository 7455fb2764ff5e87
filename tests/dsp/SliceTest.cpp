#include <gtest/gtest.h>

#include <vector>

#include "dsp/RecorderSignal.h"
#include "platform/Log.h"

using V = std::vector<float>;
using RS = RecorderSignal;

namespace {

constexpr int W = 2205;
constexpr float kThreshold = 0.005f;

// An envelope from runs of (count, value), and a buffer of matching length that is loud where the envelope
// is active.
struct Phrase {
    V env;
    V samples;
};

Phrase Runs(std::initializer_list<std::pair<int, float>> runs) {
    Phrase p;
    for (auto [count, value] : runs)
        for (int i = 0; i < count; ++i) p.env.push_back(value);
    p.samples.assign(p.env.size() * W, 0.f);
    for (size_t k = 0; k < p.env.size(); ++k)
        for (int j = 0; j < W; ++j) p.samples[k * W + j] = p.env[k] > kThreshold ? 0.3f : 0.f;
    return p;
}

class Slicing : public ::testing::Test {
  protected:
    // The game's start-up values: windows of W samples, 1.5-s slices.
    ProcessingParams params;

    std::vector<TrimInfo> Slice(const Phrase& p) {
        std::vector<TrimInfo> slices;
        EXPECT_TRUE(RS::Slice(p.samples, p.env, kThreshold, params, slices));
        return slices;
    }
};

// Windows of each slice, from its sample range in the trimmed original.
std::vector<std::pair<int, int>> WindowRanges(const std::vector<TrimInfo>& slices) {
    std::vector<std::pair<int, int>> out;
    for (const TrimInfo& t : slices) out.emplace_back(t.sliceFrom / W, (t.sliceTo + 1) / W);
    return out;
}

}  // namespace

TEST(QuietestWindow, FindsTheLowestValueWithTheDocumentedBounds) {
    const V env{0.5f, 0.2f, 0.2f, 0.9f};
    EXPECT_EQ(RS::GetQuietestSegmentID(env, 0, 4), 1);
    EXPECT_EQ(RS::GetQuietestSegmentID(env, 2, 2), 2);
    EXPECT_EQ(RS::GetQuietestSegmentID(env, 5, 9), 3);
    EXPECT_EQ(RS::GetQuietestSegmentID(env, 1, 9), 3);
    EXPECT_EQ(RS::GetQuietestSegmentID(env), 1);
    EXPECT_EQ(RS::GetQuietestSegmentID(V{1, 1, 1}, 1, 3), 0);
}

TEST_F(Slicing, OneContinuousUtteranceIsOneSlice) {
    auto slices = Slice(Runs({{15, 0.5f}, {1, 0}}));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].sliceFrom, 0);
    EXPECT_EQ(slices[0].sliceTo, 16 * W - 1);
    EXPECT_EQ(slices[0].pauseRight, 0);
}

TEST_F(Slicing, TwoWordsWithAPauseGiveTwoGroupsAndThePauseTravelsOnTheFirst) {
    auto slices = Slice(Runs({{12, 0.5f}, {5, 0}, {12, 0.5f}, {1, 0}}));
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].pauseRight, 11025);
    EXPECT_EQ(slices[1].pauseRight, 0);
    EXPECT_EQ(slices[0].sliceFrom, 0);
    EXPECT_EQ(slices[1].sliceFrom, 17 * W);
}

TEST_F(Slicing, PauseOfTwoQuietWindowsDoesNotCloseAGroup) {
    auto slices = Slice(Runs({{12, 0.5f}, {2, 0}, {12, 0.5f}, {1, 0}}));
    // One group of 27 windows, cut in the middle (27 > maxLen): two contiguous slices, no pause.
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].sliceTo, slices[1].sliceFrom);
    EXPECT_EQ(slices[0].pauseRight, 0);
}

TEST_F(Slicing, GroupClosingNearTheEndTakesTheRestWithIt) {
    auto slices = Slice(Runs({{12, 0.5f}, {3, 0}, {3, 0.5f}, {1, 0}}));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].sliceTo, 19 * W - 1);
}

TEST_F(Slicing, LongGroupFollowsTheWorkedExample) {
    Phrase p = Runs({{39, 0.5f}, {1, 0}});
    p.env[14] = 0.05f;  // first cut
    p.env[30] = 0.04f;  // quietest of the second search, but it would leave a last piece of 10
    p.env[27] = 0.06f;  // quietest near the middle of the rest
    auto slices = Slice(p);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(WindowRanges(slices), (std::vector<std::pair<int, int>>{{0, 14}, {14, 27}, {27, 40}}));
    EXPECT_EQ(slices[0].sliceID, 14);
    EXPECT_EQ(slices[1].sliceID, 27);
    EXPECT_EQ(slices[2].sliceID, 40);
    EXPECT_EQ(slices[2].sliceTo, 40 * W - 1);  // the last slice ends one sample before the group's end
}

TEST_F(Slicing, GroupOfTwentyFiveWindowsIsSplitInItsMiddle) {
    Phrase p = Runs({{24, 0.5f}, {1, 0}});
    p.env[15] = 0.05f;
    p.env[11] = 0.06f;
    auto slices = Slice(p);
    EXPECT_EQ(WindowRanges(slices), (std::vector<std::pair<int, int>>{{0, 11}, {11, 25}}));
}

TEST_F(Slicing, SliceRecordsCarryTheirPlaceAndTheirOwnTrim) {
    Phrase p = Runs({{24, 0.5f}, {1, 0}});
    p.env[11] = 0.001f;  // a quiet window ends the first slice: its clip loses it
    for (int j = 0; j < W; ++j) p.samples[11 * W + j] = 0;
    auto slices = Slice(p);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].sliceCenter, (slices[0].sliceFrom + slices[0].sliceTo) / 2);
    EXPECT_EQ(slices[1].leftClippedSamples, W);  // window 11 is quiet and trimmed off the second slice
    EXPECT_EQ(slices[1].srcSamplesLength, slices[1].sliceTo - slices[1].sliceFrom);
    EXPECT_EQ(slices[1].samples.size(), size_t(slices[1].lengthSample));
}

TEST_F(Slicing, TrailingQuietWindowsAfterAClosedGroupAddNoRepeatedGroup) {
    auto slices = Slice(Runs({{12, 0.5f}, {12, 0}}));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].sliceFrom, 0);
    EXPECT_EQ(slices[0].sliceTo, 12 * W - 1);
}

TEST_F(Slicing, EnvelopeWithoutSpeechIsRefused) {
    LogCapture log;
    std::vector<TrimInfo> slices;
    Phrase p = Runs({{20, 0}});
    EXPECT_FALSE(RS::Slice(p.samples, p.env, kThreshold, params, slices));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no speech group"));
}

// Loud stretches where every window has the envelope's peak value (a steady tone) make the quietest-window
// search answer 0; the cutting must still finish, with slices that tile each group.
TEST_F(Slicing, CuttingAlwaysFinishesWithTilingSlices) {
    struct Case {
        float segmentLength;
        float searchRange;
        int windows;
    };
    const Case cases[] = {{1.5f, 1.f, 50}, {1.5f, 0.1f, 60}, {1.5f, 0.f, 45},
                          {0.6f, 1.f, 80}, {3.f, 4.f, 70},   {1.5f, 2.9f, 33}};
    for (const Case& c : cases) {
        params.segmentLength = c.segmentLength;
        params.shortClipSearchRange = c.searchRange;
        LogCapture log;
        Phrase p = Runs({{c.windows, 1.f}, {1, 0}});
        auto slices = Slice(p);
        ASSERT_FALSE(slices.empty()) << c.segmentLength << "/" << c.searchRange;
        EXPECT_EQ(slices.front().sliceFrom, 0);
        // The group ends at the last window, or just before it when minLen is 1 and the close test of the
        // last index leaves the quiet window out.
        EXPECT_GE(slices.back().sliceTo, (int(p.env.size()) - 1) * W - 1);
        for (size_t i = 1; i < slices.size(); ++i) {
            EXPECT_EQ(slices[i].sliceFrom, slices[i - 1].sliceTo) << c.segmentLength << "/" << c.searchRange;
            EXPECT_GT(slices[i].sliceTo, slices[i].sliceFrom);
        }
    }
}

TEST_F(Slicing, SettingsThatGiveSlicesShorterThanAWindowAreRefused) {
    const std::pair<float, float> cases[] = {{0.5f, 1.f}, {0.f, 0.f}, {1.f, -1.f}};
    for (auto [segment, range] : cases) {
        params.segmentLength = segment;
        params.shortClipSearchRange = range;
        LogCapture log;
        std::vector<TrimInfo> slices;
        Phrase p = Runs({{30, 0.5f}, {1, 0}});
        EXPECT_FALSE(RS::Slice(p.samples, p.env, kThreshold, params, slices)) << segment << "/" << range;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "slice settings make no sense"));
    }
}
