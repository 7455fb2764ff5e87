#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/RecorderSignal.h"
#include "platform/Log.h"

using V = std::vector<float>;
using RS = RecorderSignal;

namespace {
constexpr int W = 2205;
// The game's start-up values: windows of W samples at 22050 Hz.
const ProcessingParams kParams;

// A buffer of whole windows, window k holding one sample of value peaks[k].
V WindowsWithPeaks(const V& peaks) {
    V out(peaks.size() * W, 0.f);
    for (size_t k = 0; k < peaks.size(); ++k) out[k * W + 100] = peaks[k];
    return out;
}
}  // namespace

TEST(Levels, ReverseClipPutsTheLastSampleFirst) {
    EXPECT_EQ(RS::ReverseClip(V{1, 2, 3}), (V{3, 2, 1}));
    EXPECT_TRUE(RS::ReverseClip(V{}).empty());
}

TEST(Levels, NormalizeVolumeScalesTheLargestMagnitudeToOne) {
    EXPECT_EQ(RS::NormalizeVolume(V{0.5f, -0.25f}), (V{1, -0.5f}));
    EXPECT_EQ(RS::NormalizeVolume(V{-0.8f, 0.4f}), (V{-1, 0.5f}));
    EXPECT_TRUE(RS::NormalizeVolume(V{}).empty());
}

TEST(Levels, NormalizeVolumeLeavesAnAllZeroBufferUnchanged) {
    // There is no scale for a peak of 0; the zeros must not become NaN.
    EXPECT_EQ(RS::NormalizeVolume(V{0, 0, 0}), (V{0, 0, 0}));
}

TEST(Threshold, IsTheSmallestPeakThatIsNotDigitalSilenceCappedAtFiveThousandths) {
    EXPECT_FLOAT_EQ(RS::GetVolumeThreshold(WindowsWithPeaks({0.00005f, 0.003f, 0.2f}), kParams), 0.003f);
    EXPECT_FLOAT_EQ(RS::GetVolumeThreshold(WindowsWithPeaks({0.02f, 0.3f}), kParams), 0.005f);
    EXPECT_FLOAT_EQ(RS::GetVolumeThreshold(WindowsWithPeaks({0.00001f, 0.00002f}), kParams), 0.005f);
}

TEST(Threshold, BufferShorterThanOneWindowGetsTheCap) {
    EXPECT_FLOAT_EQ(RS::GetVolumeThreshold(V(W - 1, 0.5f), kParams), 0.005f);
    EXPECT_FLOAT_EQ(RS::GetVolumeThreshold(V{}, kParams), 0.005f);
}

TEST(Envelope, CountsUpSwingsAndCarriesTheRisingFlagAcrossWindows) {
    V x(2 * W, 0.9f);
    // Window 0: up, down, up: two up-swings; it ends rising.
    x[0] = 0, x[1] = 0.5f, x[2] = 0, x[3] = 0.9f;
    // Window 1: down, up, up again without a fall: one up-swing.
    x[W] = 0.9f, x[W + 1] = 0, x[W + 2] = 0.5f, x[W + 3] = 0.9f;
    auto env = RS::GetVolumeSegments(x, 0.1f, kParams);
    ASSERT_EQ(env.size(), 2u);
    EXPECT_FLOAT_EQ(env[0], 1.f);
    EXPECT_FLOAT_EQ(env[1], 0.5f);
}

TEST(Envelope, LongRecordingCarriesTheRisingFlagOverEveryWindowBoundary) {
    // 30 s (300 windows): long enough for the envelope to be computed in two halves, which meet at window
    // 150. Background 0.5 with no steps; an up-swing in window 100 sets the flag, window 150 rises again.
    struct Case {
        const char* what;
        bool fallAfterTheFirstRise;  // in window 120, so the flag is clear again before window 150
        float window150;             // normalised: its up-swing counts only when the flag is clear
    };
    for (const Case& c : {Case{"the flag is still set: the second rise does not count", false, 0.f},
                          Case{"a fall cleared it: the second rise counts", true, 1.f}}) {
        SCOPED_TRACE(c.what);
        V x(300 * W, 0.5f);
        x[100 * W + 10] = 0;  // a fall, then an up-swing back to 0.5: one counted rise in window 100
        if (c.fallAfterTheFirstRise) x[120 * W + 10] = 0.9f;  // a rise while rising, then a fall
        x[150 * W + 20] = 0.9f;                               // a rise, then a fall
        const V env = RS::GetVolumeSegments(x, 0.1f, kParams);
        ASSERT_EQ(env.size(), 300u);
        EXPECT_FLOAT_EQ(env[150], c.window150);
        EXPECT_GT(env[100], 0.f);
        EXPECT_EQ(env[120], 0.f);
    }
}

TEST(Envelope, HasOneValuePerWholeWindowAndIgnoresTheTail) {
    EXPECT_EQ(RS::GetVolumeSegments(V(3 * W + 1000, 0.f), 0.005f, kParams).size(), 3u);
    EXPECT_TRUE(RS::GetVolumeSegments(V(W - 1, 0.f), 0.005f, kParams).empty());
}

TEST(CleanEnvelope, ErasesALoneBlipAndKeepsALongerRun) {
    LogCapture log;
    V env{0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.6f, 0.7f, 0.8f, 0};
    RS::CleanVolumeSegments(env, 0.1f);
    EXPECT_EQ(env, (V{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.6f, 0.7f, 0.8f, 0}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "sID: 10"));
    EXPECT_FALSE(log.Contains("sID: 14"));
}

TEST(CleanEnvelope, EmptyEnvelopeStaysEmpty) {
    V env;
    EXPECT_TRUE(RS::CleanVolumeSegments(env, 0.1f).empty());
}

TEST(Trim, WidensTheActiveExtentByTheOffset) {
    const V env{0, 0, 0.5f, 0.7f, 0, 0};
    const V samples(6 * W, 0.25f);
    auto wide = RS::Trim(samples, env, 0.1f, kParams, 1);
    EXPECT_EQ(wide.startSegment, 1);
    EXPECT_EQ(wide.startSample, 2205);
    EXPECT_EQ(wide.endSegment, 5);
    EXPECT_EQ(wide.endSample, 11025);
    EXPECT_EQ(wide.lengthSample, 8820);
    EXPECT_EQ(wide.lengthSegment, 4);
    EXPECT_EQ(wide.leftClippedSamples, 2205);
    EXPECT_EQ(wide.rightClippedSamples, 2205);
    EXPECT_EQ(wide.srcSamplesLength, 6 * W);
    ASSERT_EQ(wide.samples.size(), 8820u);
    // 441-sample fades at both ends; the middle keeps its level.
    EXPECT_EQ(wide.samples.front(), 0.f);
    EXPECT_FLOAT_EQ(wide.samples[4000], 0.25f);
    ASSERT_TRUE(wide.clip);
    EXPECT_EQ(wide.clip->name(), "Segment Clip");
    EXPECT_EQ(wide.clip->samples(), 8820);

    auto tight = RS::Trim(samples, env, 0.1f, kParams);
    EXPECT_EQ(tight.startSample, 4410);
    EXPECT_EQ(tight.endSample, 8820);
    EXPECT_EQ(tight.lengthSegment, 2);
}

TEST(Trim, EnvelopeWithoutActiveWindowKeepsOneZeroSample) {
    LogCapture log;
    auto t = RS::Trim(V(4 * W, 0.3f), V{0, 0.05f, 0, 0}, 0.1f, kParams, 1);
    EXPECT_EQ(t.lengthSample, 0);
    EXPECT_EQ(t.samples, V{0});
    EXPECT_EQ(t.leftClippedSamples, 0);
    EXPECT_EQ(t.rightClippedSamples, 1);
}

TEST(Trim, EmptyEnvelopeIsHandled) {
    LogCapture log;
    auto t = RS::Trim(V(100, 0.3f), V{}, 0.1f, kParams, 0);
    EXPECT_EQ(t.lengthSample, 0);
    EXPECT_EQ(t.samples, V{0});
}

TEST(Fades, CubicFadeInStartsAtZeroAndFadeOutStopsShortOfZero) {
    V x(10, 1.f);
    RS::FadeInOut(x, 4);
    EXPECT_EQ(x[0], 0.f);
    EXPECT_FLOAT_EQ(x[2], 0.125f);  // (2/4)^3
    EXPECT_EQ(x[5], 1.f);
    EXPECT_FLOAT_EQ(x[9], 1.f - 0.421875f);  // 1 - (3/4)^3
}

TEST(Fades, FadeAsLongAsTheBufferLeavesItUnchanged) {
    for (int len : {5, 6}) {
        V x(5, 1.f);
        RS::FadeInOut(x, len);
        EXPECT_EQ(x, V(5, 1.f)) << len;
    }
}

TEST(Fades, RangeOutsideTheBufferIsRefused) {
    LogCapture log;
    V x(5, 1.f);
    RS::FadeInVolume(x, 2, 9);
    RS::FadeOutVolume(x, -3, 2);
    EXPECT_EQ(x, V(5, 1.f));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    RS::FadeInVolume(x, 3, 3);  // empty range: nothing, quietly
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}
