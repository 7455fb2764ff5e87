/*
 * Checks how stretches of samples are cut out of arrays and how arrays are rotated, with small
 * inputs whose results can be worked out by hand. The range cases fix what callers get for an
 * empty or overlong range: a usable buffer plus an error in the log, which LogCapture collects.
 * The recording cases apply the same idea to a circular buffer, where the stop position may lie
 * before the start.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "dsp/RecorderSignal.h"
#include "platform/Log.h"
#include "util/ExtensionMethod.h"

using V = std::vector<float>;

TEST(SubRange, LengthBelowOneGivesOneZeroAndLogsTheRange) {
    LogCapture log;
    EXPECT_EQ(RecorderSignal::GetSubSamplesLen(V{1, 2, 3}, 0, 0), V{0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Length less then 1   |   from: 0; len:0;"));
    // The last argument is an exclusive end here, not a length, so 5 to 5 is empty.
    EXPECT_EQ(RecorderSignal::GetSubSamples(V{1, 2, 3, 4, 5, 6}, 5, 5), V{0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Length less then 1   |   from: 5; to:5;"));
    // A negative start gives the single zero too, although -1 to 2 spans three samples.
    EXPECT_EQ(RecorderSignal::GetSubSamples(V{1, 2, 3}, -1, 2), V{0});
}

TEST(SubRange, RangePastTheEndIsZeroPaddedWithOneLogLine) {
    LogCapture log;
    // Only index 2 exists, so one value is copied and two zeros keep the requested length of 3.
    EXPECT_EQ(RecorderSignal::GetSubSamplesLen(V{1, 2, 3}, 2, 3), (V{3, 0, 0}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("GetSubSamplesLen ERROR! OUT of samples array!"));
    log.Clear();
    EXPECT_EQ(RecorderSignal::GetSubSamples(V{1, 2, 3}, 1, 5), (V{2, 3, 0, 0}));
    EXPECT_TRUE(log.Contains("GetSubSamples ERROR! OUT of samples array!"));
}

TEST(SubRange, RangeInsideIsCopied) {
    LogCapture log;
    EXPECT_EQ(RecorderSignal::GetSubSamples(V{1, 2, 3, 4}, 1, 3), (V{2, 3}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(Shift, RotatesLeftAndNegativeOffsetsRotateRight) {
    struct Case {
        int64_t offset;
        V expected;
    };
    // Offsets count modulo the size: with four elements, 6 acts as 2 and -9 as -1.
    const Case cases[] = {{1, {2, 3, 4, 1}}, {-1, {4, 1, 2, 3}}, {4, {1, 2, 3, 4}},
                          {6, {3, 4, 1, 2}}, {-9, {4, 1, 2, 3}}, {0, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        V a{1, 2, 3, 4};
        ExtensionMethod::Shift(a, c.offset);
        EXPECT_EQ(a, c.expected) << c.offset;
    }
    V one{7};
    ExtensionMethod::Shift(one, 12345);
    EXPECT_EQ(one, V{7});
    // With no elements there is no size to reduce the offset by.
    V empty;
    ExtensionMethod::Shift(empty, 3);
    EXPECT_TRUE(empty.empty());
    std::vector<int> ints{1, 2, 3};
    ExtensionMethod::Shift(ints, 2);
    EXPECT_EQ(ints, (std::vector<int>{3, 1, 2}));
}

TEST(Shift, StaysExactForOffsetsBeyondSinglePrecision) {
    std::vector<int> a(1000);
    std::iota(a.begin(), a.end(), 0);
    // k is 33554439, which a float would round to 33554440; exact arithmetic puts 439 first.
    const int64_t k = (int64_t(1) << 25) + 7;  // float index arithmetic would drift here
    ExtensionMethod::Shift(a, k);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[size_t(i)], int((k + i) % 1000));
}

TEST(ToList, CopiesTheValuesInOrder) {
    V a{1, 2, 3};
    EXPECT_EQ(ExtensionMethod::ToList(a), a);
}

TEST(TakeRecording, WrapsRoundTheCaptureBufferEnd) {
    const int N = 10000;
    V capture(N);
    std::iota(capture.begin(), capture.end(), 0.f);
    // Stop lies before start, so the result is the last 1000 samples followed by the first 1500.
    auto rec = RecorderSignal::TakeRecording(capture, N - 1000, 1500);
    ASSERT_EQ(rec.size(), 2500u);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(rec[size_t(i)], float((N - 1000 + i) % N));
}

TEST(TakeRecording, StartsAtTheStartSample) {
    V capture(60 * 22050, 0.f);
    for (size_t i = 0; i < capture.size(); ++i) capture[i] = float(i % 1000) / 1000.f;
    auto rec = RecorderSignal::TakeRecording(capture, 4321, 4321 + int(2.5 * 22050));
    ASSERT_EQ(rec.size(), size_t(2.5 * 22050));
    EXPECT_EQ(rec[0], capture[4321]);
}

TEST(TakeRecording, StopAtTheStartGivesOneSilentSample) {
    LogCapture log;
    V capture(100, 0.5f);
    // In a buffer of 100, stop 140 is the same position as start 40, and that counts as empty, not
    // as a full turn.
    EXPECT_EQ(RecorderSignal::TakeRecording(capture, 40, 140), V{0});
    EXPECT_TRUE(log.Contains("Length less then 1"));
}
