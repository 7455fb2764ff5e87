#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/RoundProcessing.h"
#include "platform/Log.h"

using V = std::vector<float>;

namespace {

// Samples per second. With the fixture's window of 2205 samples one window lasts 0.1 s, which is
// how the tests turn seconds into window counts.
constexpr int kRate = 22050;

// Seconds of silence and of noise bursts (a crude stand-in for speech: broadband, many up-swings).
V Phrase(std::initializer_list<std::pair<float, float>> parts, uint32_t seed = 7) {
    // The generator is seeded afresh in each call, so two phrases with the same parts and seed are
    // identical.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    V out;
    for (auto [seconds, level] : parts) {
        const size_t n = size_t(seconds * kRate);
        // A part of level 0 gives exact zeros and draws nothing from the generator, so adding or
        // lengthening silence does not change the noise that follows.
        for (size_t i = 0; i < n; ++i) out.push_back(level > 0 ? level * noise(random) : 0.f);
    }
    return out;
}

float LengthSeconds(const V& x) {
    return float(x.size()) / kRate;
}

// Largest magnitude, so negative swings count too; an empty span gives 0.
float Peak(std::span<const float> x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

class Round : public ::testing::Test {
  protected:
    // The game's start-up values.
    ProcessingParams params;
};

}  // namespace

TEST_F(Round, RecordingShorterThanTheMinimumIsRefusedWithErrorZero) {
    LogCapture log;
    V x = Phrase({{0.8f, 0.3f}});
    auto r = ProcessOriginal(x, LengthSeconds(x), params);
    EXPECT_EQ(r.error, kRoundErrorTooShort);
    EXPECT_EQ(r.refused, RefuseReason::TooShort);
    EXPECT_FALSE(r.spectreThreshold.has_value());
    EXPECT_EQ(r.recordedSamples, int(x.size()));
    EXPECT_NE(ProcessOriginal(Phrase({{1.0f, 0.3f}}), 1.0f, params).error, kRoundErrorTooShort);
}

// The shortest original is the slice length it is given less half the search range, and the result keeps
// the values it was processed with.
TEST_F(Round, TheShortestOriginalFollowsTheSliceLengthItIsGiven) {
    struct Case {
        float segmentLength, searchRange, seconds;
        bool tooShort;
    };
    const Case cases[] = {
        {2.5f, 1.f, 1.9f, true},  {2.5f, 1.f, 2.1f, false}, {1.f, 1.f, 0.6f, false},
        {1.5f, 2.f, 0.6f, false}, {1.5f, 0.f, 1.4f, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        params.segmentLength = c.segmentLength;
        params.shortClipSearchRange = c.searchRange;
        EXPECT_EQ(ShortestOriginalSeconds(params), c.segmentLength - c.searchRange / 2);
        const auto r = ProcessOriginal(Phrase({{c.seconds, 0.3f}}), c.seconds, params);
        EXPECT_EQ(r.refused == RefuseReason::TooShort, c.tooShort)
            << c.segmentLength << "/" << c.searchRange << ": " << c.seconds << " s";
        EXPECT_EQ(r.params.segmentLength, c.segmentLength);
    }
}

TEST_F(Round, SilentRecordingsAreRefusedWithErrorOne) {
    LogCapture log;
    V negative(2 * kRate, 0.f);
    for (size_t i = 0; i < negative.size(); i += 3) negative[i] = -0.6f;  // largest signed value is 0
    for (const V& x : {V(2 * kRate, 0.f), negative, V{}}) {
        auto r = ProcessOriginal(x, 2.f, params);
        EXPECT_EQ(r.error, kRoundErrorSilent);
        EXPECT_EQ(r.refused, RefuseReason::Silent);
    }
}

TEST_F(Round, RecordingWhoseOnlyActivityIsABlipIsNothingUsable) {
    LogCapture log;
    V x(2 * kRate, 0.f);
    x[kRate] = 0.5f;  // one click: one or two active windows, erased by the cleaning
    auto r = ProcessOriginal(x, LengthSeconds(x), params);
    EXPECT_EQ(r.error, kRoundErrorTooShort);
    EXPECT_EQ(r.refused, RefuseReason::NothingUsable);
    EXPECT_EQ(r.reason, "nothing usable was found");
    EXPECT_TRUE(r.list_trimInfo.empty());
    EXPECT_FALSE(r.clip_Original);
    EXPECT_TRUE(r.spectreThreshold.has_value());
}

TEST_F(Round, PaddedPhraseIsTrimmedToTheSpeechPlusOneWindowEachSide) {
    V x = Phrase({{0.5f, 0}, {1.2f, 0.3f}, {0.7f, 0}});
    auto r = ProcessOriginal(x, LengthSeconds(x), params);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.refused, RefuseReason::None);
    ASSERT_TRUE(r.trim);
    // 1.2 s of speech is 12 windows; the filter's ringing may add one.
    EXPECT_GE(r.trim->lengthSegment, 14);
    EXPECT_LE(r.trim->lengthSegment, 15);
    EXPECT_EQ(r.volumeSegments.size(), size_t(r.trim->lengthSegment));
    ASSERT_TRUE(r.clip_Original);
    EXPECT_EQ(r.clip_Original->name(), "Clip_Original");
    EXPECT_EQ(r.clip_Original->samples(), r.trim->lengthSample);
    // In forward order, level kept (normalising is off), 0.1-s cubic fades at both ends.
    const V forward = r.clip_Original->GetAll();
    const int start = int(x.size()) - r.trim->endSample;
    for (int i = 2205; i < int(forward.size()) - 2205; i += 97)
        ASSERT_FLOAT_EQ(forward[size_t(i)], x[size_t(start + i)]);
    EXPECT_EQ(forward.back(), 0.f);  // the fade-in of the reversed copy
    EXPECT_LE(Peak(forward), 0.3f);
    // One slice of the whole phrase, as the game plays it: reversed.
    ASSERT_EQ(r.list_trimInfo.size(), 1u);
    EXPECT_EQ(r.trimmedOriginal.size(), forward.size());
}

TEST_F(Round, LeavingOutTheDetectionCopyAndTheClipsChangesNoOtherValue) {
    // Three words with pauses, so there are several slices and pauses.
    const V x =
        Phrase({{0.4f, 0}, {2.5f, 0.3f}, {0.6f, 0}, {3.f, 0.25f}, {0.6f, 0}, {1.8f, 0.3f}, {0.4f, 0}});
    const auto full = ProcessOriginal(x, LengthSeconds(x), params);
    const auto lean =
        ProcessOriginal(x, LengthSeconds(x), params, OriginalOutputs{.detection = false, .clips = false});
    ASSERT_TRUE(full.ok()) << full.reason;
    ASSERT_TRUE(lean.ok()) << lean.reason;
    EXPECT_TRUE(lean.samplesData.empty());
    EXPECT_FALSE(lean.clip_Original);
    EXPECT_EQ(lean.spectreThreshold, full.spectreThreshold);
    EXPECT_EQ(lean.volumeSegments, full.volumeSegments);
    EXPECT_EQ(lean.trim->startSample, full.trim->startSample);
    EXPECT_EQ(lean.trim->endSample, full.trim->endSample);
    EXPECT_EQ(lean.trimmedOriginal, full.trimmedOriginal);
    // The forward clip is the trimmed original read backwards.
    const V forward = full.clip_Original->GetAll();
    EXPECT_TRUE(std::equal(forward.begin(), forward.end(), lean.trimmedOriginal.rbegin(),
                           lean.trimmedOriginal.rend()));
    ASSERT_EQ(lean.list_trimInfo.size(), full.list_trimInfo.size());
    ASSERT_GT(full.list_trimInfo.size(), 2u);
    for (size_t i = 0; i < full.list_trimInfo.size(); ++i) {
        const TrimInfo& a = full.list_trimInfo[i];
        const TrimInfo& b = lean.list_trimInfo[i];
        EXPECT_FALSE(b.clip) << i;
        EXPECT_EQ(b.samples, a.samples) << i;
        EXPECT_EQ(b.samples, a.clip->GetAll()) << i;
        EXPECT_EQ(b.sliceFrom, a.sliceFrom) << i;
        EXPECT_EQ(b.sliceTo, a.sliceTo) << i;
        EXPECT_EQ(b.pauseRight, a.pauseRight) << i;
        EXPECT_EQ(b.startSample, a.startSample) << i;
        EXPECT_EQ(b.lengthSample, a.lengthSample) << i;
    }
}

TEST_F(Round, NormalisingScalesTheWholeRecordingBeforeTrimming) {
    params.normalizeVolume = true;
    V x = Phrase({{0.3f, 0}, {1.5f, 0.25f}, {0.3f, 0}});
    auto r = ProcessOriginal(x, LengthSeconds(x), params);
    ASSERT_TRUE(r.ok()) << r.reason;
    const V forward = r.clip_Original->GetAll();
    EXPECT_NEAR(Peak(forward), 1.f, 1e-6f);
}

TEST_F(Round, NonFiniteSamplesAreTakenAsZero) {
    LogCapture log;
    V x = Phrase({{0.3f, 0}, {1.5f, 0.25f}, {0.3f, 0}});
    x[100] = NAN;
    x[30000] = INFINITY;
    auto r = ProcessOriginal(x, LengthSeconds(x), params);
    ASSERT_TRUE(r.ok()) << r.reason;
    for (float v : r.clip_Original->GetAll()) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "2 non-finite samples"));
}

TEST_F(Round, SolveIsTrimmedAndPaddedToItsSlicesPlace) {
    TrimInfo slice;
    slice.leftClippedSamples = 2205;
    slice.rightClippedSamples = 0;
    V x = Phrase({{0.4f, 0}, {1.0f, 0.3f}, {0.4f, 0}});
    auto s = ProcessSolve(x, slice, params);
    ASSERT_FALSE(s.empty);
    EXPECT_EQ(s.solveSamples.size(), size_t(2205 + s.trim.lengthSample));
    for (int i = 0; i < 2205; ++i) ASSERT_EQ(s.solveSamples[size_t(i)], 0.f);
    // Then the imitation itself, unfiltered, with no trailing zeros added.
    for (int i = 1102; i < s.trim.lengthSample - 1102; i += 37)
        ASSERT_EQ(s.solveSamples[size_t(2205 + i)], x[size_t(s.trim.startSample + i)]);
    EXPECT_EQ(s.clip->name(), "name");
    EXPECT_EQ(s.clip->samples(), int(s.solveSamples.size()));
    // Trimmed without widening: about the 1.0 s of sound.
    EXPECT_GE(s.trim.lengthSegment, 10);
    EXPECT_LE(s.trim.lengthSegment, 12);
}

TEST_F(Round, SilentOrTinySolveIsOneZeroBetweenThePaddings) {
    LogCapture log;
    TrimInfo slice;
    slice.leftClippedSamples = 10;
    slice.rightClippedSamples = 20;
    for (const V& x : {V(kRate, 0.f), V(100, 0.2f)}) {
        auto s = ProcessSolve(x, slice, params);
        EXPECT_TRUE(s.empty);
        EXPECT_EQ(s.solveSamples, V(31, 0.f));
    }
}

TEST_F(Round, FinalSolveJoinsThePausesAndComesBackInForwardOrder) {
    std::vector<TrimInfo> slices(2);
    slices[0].pauseRight = 11025;
    slices[1].pauseRight = 0;
    V a(30000), b(25000);
    for (size_t i = 0; i < a.size(); ++i) a[i] = 0.1f;
    for (size_t i = 0; i < b.size(); ++i) b[i] = float(i) / 25000.f * 0.5f;
    std::vector<AudioClipPtr> clips{AudioClip::FromSamples("name", a, kRate),
                                    AudioClip::FromSamples("name", b, kRate)};
    const V noise = RecorderSignal::MakePinkNoise(3);
    auto f = JoinFinalSolve(clips, slices, noise, params);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.samples.size(), 66025u);
    for (size_t i = 0; i < 25000; i += 11) ASSERT_NEAR(f.samples[i], b[24999 - i], 0.0021f);
    // The pause carries only the comfort noise.
    for (size_t i = 25000; i < 36025; ++i) ASSERT_LE(std::fabs(f.samples[i]), 0.002f + 1e-7f);
    EXPECT_GT(Peak(std::span(f.samples).subspan(25000, 11025)), 0.001f);
}

TEST_F(Round, FinalSolveIsNormalisedBeforeTheNoiseWhenAsked) {
    params.normalizeVolume = true;
    std::vector<TrimInfo> slices(1);
    std::vector<AudioClipPtr> clips{AudioClip::FromSamples("name", V(1000, 0.25f), kRate)};
    auto f = JoinFinalSolve(clips, slices, {}, params);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.samples, V(1000, 1.f));
}

TEST_F(Round, FinalSolveWithAMissingSolveNamesTheSlice) {
    std::vector<TrimInfo> slices(3);
    std::vector<AudioClipPtr> clips{AudioClip::FromSamples("name", V(10, 0.1f), kRate), nullptr,
                                    AudioClip::FromSamples("name", V(10, 0.1f), kRate)};
    auto f = JoinFinalSolve(clips, slices, {}, params);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.missingSlice, 1);
    EXPECT_EQ(f.error, "slice 1 has no solve");
    clips.resize(1);
    EXPECT_EQ(JoinFinalSolve(clips, slices, {}, params).missingSlice, 1);
}

TEST(PinkNoise, IsAReproduciblePeakNormalisedTableWithMostEnergyLow) {
    const V a = RecorderSignal::MakePinkNoise(42);
    ASSERT_EQ(a.size(), 44100u);
    EXPECT_EQ(a, RecorderSignal::MakePinkNoise(42));
    EXPECT_NE(a, RecorderSignal::MakePinkNoise(43));
    EXPECT_FLOAT_EQ(Peak(a), 1.f);
    // Pink noise changes slowly: neighbours differ far less than the values themselves.
    double diff = 0, level = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        diff += std::fabs(a[i] - a[i - 1]);
        level += std::fabs(a[i]);
    }
    // Independent uniform noise would fail here: its neighbours differ by 2/3 on average against a
    // mean magnitude of 1/2, a ratio of about 1.33.
    EXPECT_LT(diff, 0.5 * level);
}
