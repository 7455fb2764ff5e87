// The recorder's toolbox of further operations: the envelope and threshold variants, level raising,
// spike cleaning, silence removal, comfort noise and smoothing.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/RecorderSignalExtra.h"
#include "platform/Log.h"
#include "platform/Random.h"

using V = std::vector<float>;
using RX = RecorderSignalExtra;

namespace {

// Windows of four samples keep the hand-computed envelopes short.
class ToolboxSmallWindows : public ::testing::Test {
  protected:
    const ProcessingParams params{.samplesWindowSize = 4};
};

const ProcessingParams kGameParams;

void ExpectNear(const V& got, const V& want, float tolerance = 1e-6f) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

}  // namespace

TEST_F(ToolboxSmallWindows, SignedEnvelopeCountsRisesOfMoreThanTwoThousandthsWhileNotRising) {
    // Window 0: rise (counted), fall (clears), rise (counted): peak 0.01 of the first three, 2 / 4.
    // Window 1: still rising from window 0, so its rises do not count: 0.
    // Window 2: rising on entry; -0.5 -> 0.5 rises (not counted), falls, rises again (counted): 0.5 * 1 / 4.
    // A signed comparison: the swing from -0.5 to 0.5 is a rise, which magnitudes would not show.
    const V x = {0, 0.01f, 0.005f, 0.02f, 0.03f, 0.04f, 0.05f, 0.05f, -0.5f, 0.5f, -0.5f, 0.5f};
    ExpectNear(RX::GetVolumeSegments2(x, params), {0.005f / 0.125f, 0, 1});
}

TEST_F(ToolboxSmallWindows, PlainPeakEnvelopeTakesEveryWindowSampleAndDropsTheTail) {
    ExpectNear(RX::GetVolumeSegments3(V{0.1f, -0.4f, 0, 0, 0.2f, 0, 0, 0.8f, 1}, params), {0.5f, 1});
    EXPECT_TRUE(RX::GetVolumeSegments3(V{0.5f, 0.5f}, params).empty());
}

TEST(SignalToolbox, ThresholdFromTheSecondQuietestThirdOfASecond) {
    // Three runs of 7350 samples at 0.5, 0.1 and 0.2: normalised 1, 0.2, 0.4; the second smallest is 0.4.
    V x;
    for (float level : {0.5f, 0.1f, 0.2f}) x.insert(x.end(), 7350, level);
    x.insert(x.end(), 100, 0.f);  // a part shorter than a run is not counted
    struct Case {
        float factor;
        int stepNum;
        float spectreThreshold;
        float want;
    };
    const Case cases[] = {
        {0.05f, 0, 0.f, 0.02f},     // 0.4 * 0.05
        {1.f, 0, 0.f, 0.025f},      // clamped from above
        {0.001f, 0, 0.f, 0.009f},   // and from below
        {0.05f, 1, 0.03f, 0.03f},   // past step 0 at least the strip threshold
        {0.05f, 2, 0.001f, 0.02f},  // which may be the smaller
        {0.05f, 0, 0.03f, 0.02f},   // in step 0 it is not read
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RX::GetVolumeThreshold2(x, c.factor, c.stepNum, c.spectreThreshold, kGameParams), c.want,
                    1e-6)
            << c.factor << " step " << c.stepNum;
    V levels;
    RX::GetVolumeThreshold2(x, 1, 0, 0, kGameParams, &levels);
    ExpectNear(levels, {1, 0.2f, 0.4f});

    LogCapture log;
    EXPECT_EQ(RX::GetVolumeThreshold2(V(8000, 0.3f), 1, 0, 0, kGameParams), 0.009f) << "one run only";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(SignalToolbox, IncreaseVolumeScalesByThe70thPercentileHalfSecondPeak) {
    // Half-second runs (11025 samples) with peaks 0.1, 0.2, 0.4 and 0.8: index min(ceil(2.8), 3) = 3.
    V x(4 * 11025, 0.f);
    x[100] = 0.1f;
    x[11025 + 5] = -0.2f;
    x[2 * 11025 + 7] = 0.4f;
    x[3 * 11025 + 9] = 0.8f;
    LogCapture log;
    const V out = RX::IncreaseVolume(x, kGameParams);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "list_TempSegments: 4   val: 3"));
    EXPECT_FLOAT_EQ(out[3 * 11025 + 9], 1.f);
    EXPECT_FLOAT_EQ(out[11025 + 5], -0.25f);
    EXPECT_FLOAT_EQ(out[100], 0.125f);
    // A shorter last run counts as a run; a louder sample is clipped.
    V y(11025 + 10, 0.1f);
    y[11025 + 3] = 0.05f;
    const V raised =
        RX::IncreaseVolume(y, kGameParams);  // peaks 0.1 and 0.05 -> index min(2, 1) = 1, ref 0.1
    EXPECT_FLOAT_EQ(raised[0], 1.f);
    // Silence has no reference peak: the buffer comes back as it is.
    EXPECT_EQ(RX::IncreaseVolume(V(500, 0.f), kGameParams), V(500, 0.f));
    EXPECT_TRUE(RX::IncreaseVolume(V{}, kGameParams).empty());
}

TEST(SignalToolbox, CleanArtefactsFlattensLoneSpikes) {
    struct Case {
        V in;
        int passes;
        V want;
    };
    const Case cases[] = {
        {{0.1f, 0.9f, 0.1f, 0.2f}, 1, {0.1f, 0.1f, 0.1f, 0.2f}},
        {{0.9f, 0.1f, 0.1f, 0.5f}, 1, {0.1f, 0.1f, 0.1f, 0.1f}},  // both ends, above twice their neighbour
        {{0.1f, 0.9f, 0.1f, 0.2f}, 0, {0, 0, 0, 0}},
        // A wide bump is no spike: 0.5 is not above 0.4 + 0.4.
        {{0.1f, 0.4f, 0.5f, 0.4f, 0.1f}, 2, {0.1f, 0.4f, 0.5f, 0.4f, 0.1f}},
    };
    for (const Case& c : cases) ExpectNear(RX::CleanArtefacts(c.in, c.passes), c.want);
    LogCapture log;
    EXPECT_EQ(RX::CleanArtefacts(V{0.5f}, 1), V{0.5f});
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(SignalToolbox, DeleteSilenceKeepsTheSoundBetweenTheFirstAndLastAudibleSamples) {
    struct Case {
        V in, want;
    };
    const Case cases[] = {
        {{0, 0, 0.3f, 0.5f, 0, 0}, {0.3f, 0.5f}},
        {{0.00005f, -0.2f, 0, 0.1f, 0.0001f}, {-0.2f, 0, 0.1f}},  // 0.0001 itself is silence
        {{0, 0, 0}, {0, 0, 0}},                                   // all silent: unchanged
        {{0.5f, 0, 0}, {0.5f}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RX::DeleteSilence(c.in), c.want);
}

TEST(SignalToolbox, HannFilterSmoothsInPlaceAfterItsFirstPassAndHpfRemovesWhatItKeeps) {
    const V pulse = {0, 0, 4, 0, 0};
    EXPECT_EQ(RX::HannFilter(pulse, 0), pulse);
    EXPECT_EQ(RX::HannFilter(pulse, -3), pulse);
    ExpectNear(RX::HannFilter(pulse, 1), {1, 1, 2, 1, 1});
    // The second pass reads the values it has just written on the left.
    ExpectNear(RX::HannFilter(pulse, 2), {1.25f, 1.25f, 1.5625f, 1.140625f, 1.140625f});
    EXPECT_EQ(RX::HannFilter(V{1, 2}, 5), (V{1, 2})) << "nothing to smooth";
    EXPECT_EQ(RX::HPF(V(64, 0.3f)), V(64, 0.f));
    const V ramp = {0, 1, 2, 3, 4, 5, 6, 7};
    const V smooth = RX::HannFilter(ramp, 50);
    const V high = RX::HPF(ramp);
    for (size_t i = 0; i < ramp.size(); ++i) EXPECT_FLOAT_EQ(high[i], ramp[i] - smooth[i]);
}

TEST(SignalToolbox, ComfortNoiseIsUniformBetweenZeroAndTheVolume) {
    Random::Seed(5);
    const V noise = RX::GenerateComfortNoise(10000, 0.01f);
    ASSERT_EQ(noise.size(), 10000u);
    double mean = 0;
    for (float v : noise) {
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 0.01f);
        mean += v;
    }
    EXPECT_NEAR(mean / 10000, 0.005, 0.0003);
    Random::Seed(5);
    EXPECT_EQ(RX::GenerateComfortNoise(10000, 0.01f), noise);
    EXPECT_TRUE(RX::GenerateComfortNoise(-1, 1).empty());
}
