/*
 * Runs CompressAudio over a table of small buffers and checks both the samples it returns and what
 * it writes to the log. Each row gives an input, a threshold, a ratio, the expected output and the
 * log text that must or must not appear, and one loop applies the same checks to every row. Ratio
 * 1 has a second test with exact equality, because the loop's float comparison would hide an error
 * in the last bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/AudioCompressor.h"
#include "platform/Log.h"

namespace {

using V = std::vector<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CompressCase {
    const char* what;
    V samples;
    float threshold;
    float ratio;
    // Above the threshold this is threshold + (magnitude - threshold) * ratio with the sample's
    // sign: 0.5 + (0.8 - 0.5) * 0.5 = 0.65.
    V expected;
    // A log line the case must write ("" for none at warning or error level).
    const char* logLine;
};

}  // namespace

TEST(AudioCompressor, CompressesThePartAboveTheThresholdAndMendsUnusableInput) {
    const std::vector<CompressCase> cases = {
        {"the documented example", {0.8f, -0.8f, 0.2f}, 0.5f, 0.5f, {0.65f, -0.65f, 0.2f}, ""},
        {"ratio 1 leaves the buffer unchanged", {0.8f, -0.8f, 0.2f}, 0.5f, 1.f, {0.8f, -0.8f, 0.2f}, ""},
        {"a magnitude at the threshold stays where it is", {0.5f, -0.5f}, 0.5f, 0.25f, {0.5f, -0.5f}, ""},
        {"below the threshold is copied", {0.1f, -0.49f, 0.f}, 0.5f, 0.1f, {0.1f, -0.49f, 0.f}, ""},
        {"ratio 0 flattens at the threshold", {1.f, -0.9f, 0.6f}, 0.5f, 0.f, {0.5f, -0.5f, 0.5f}, ""},
        {"threshold 0 scales every sample", {0.8f, -0.4f, 0.f}, 0.f, 0.5f, {0.4f, -0.2f, 0.f}, ""},
        {"a negative threshold counts as 0, no sign turns",
         {0.8f, -0.4f, 0.1f},
         -0.5f,
         0.5f,
         {0.4f, -0.2f, 0.05f},
         "negative threshold"},
        {"non-finite samples give 0",
         {kNaN, 0.8f, kInf, -kInf},
         0.5f,
         0.5f,
         {0.f, 0.65f, 0.f, 0.f},
         "3 non-finite samples taken as 0"},
        {"a threshold that is not a number compresses nothing",
         {0.8f, -0.8f},
         kNaN,
         0.5f,
         {0.8f, -0.8f},
         "nothing compressed"},
        {"an infinite ratio compresses nothing",
         {0.8f, 0.2f},
         0.5f,
         kInf,
         {0.8f, 0.2f},
         "nothing compressed"},
        {"an empty buffer stays empty", {}, 0.5f, 0.5f, {}, ""},
    };
    for (const CompressCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each row, so that the counts and lines checked below come from this
        // row's call alone.
        LogCapture log;
        const V out = AudioCompressor::CompressAudio(c.samples, c.threshold, c.ratio);
        // Must stop the test on a mismatch, since the loop below indexes expected by the size of
        // out.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "at " << i;
        if (std::string(c.logLine).empty()) {
            EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
        } else {
            EXPECT_TRUE(log.Contains(c.logLine)) << "expected a line with: " << c.logLine;
        }
    }
}

TEST(AudioCompressor, RatioOneReturnsTheExactBits) {
    // In single precision 0.053881675 + (0.846310914 - 0.053881675) is 0.846310854, one bit off: ratio 1
    // must not go through the formula. (The table above compares within 4 ulps; this needs none.)
    const V in{0.846310914f, -0.846310914f, 0.01f};
    // Comparing the vectors with == allows no rounding difference, unlike EXPECT_FLOAT_EQ.
    EXPECT_EQ(AudioCompressor::CompressAudio(in, 0.053881675f, 1.f), in);
}
