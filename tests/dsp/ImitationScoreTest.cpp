// The imitation score: the gate, the warped distance, the anchors (and their bound), the score and stars, and
// how it ranks imitations of espeak-ng speech (made when the test runs, once per test process).
#include "dsp/ImitationScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioFile.h"
#include "support/TestEnv.h"

namespace {

namespace is = ImitationScore;
// Clips built here turn seconds into samples with the scorer's own rate, so their durations stay
// right if that rate changes.
constexpr int kRate = is::kSampleRate;

// Takes its argument by value, so the caller's clip keeps its order.
std::vector<float> Reversed(std::vector<float> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// A vowel-like test sound: a few harmonics under a slow pitch glide and a loudness swell, so that its
// frames differ from one another and from the same sound reversed.
std::vector<float> Voiced(double seconds, double f0, double glide = 1.5) {
    std::vector<float> out(size_t(seconds * kRate));
    double phase = 0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / kRate;
        // The phase is summed step by step because the pitch changes: it moves linearly from f0 to
        // f0 * glide, so 120 with 1.5 ends near 180 Hz, and a glide below 1 falls.
        phase += 2 * M_PI * f0 * (1 + (glide - 1) * t / seconds) / kRate;
        // Zero at both ends and 1 in the middle, so joining the sound to silence makes no click.
        const double swell = std::sin(M_PI * t / seconds);
        // The weights add up to 1.8, so the magnitude stays below 0.3 * 1.8 = 0.54 and never
        // clips.
        out[n] =
            float(0.3 * swell * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3.7 * phase)));
    }
    return out;
}

// Reproducible white noise of the given RMS level in dB of full scale, `count` samples or `seconds` long.
std::vector<float> Noise(size_t count, double levelDb, uint32_t seed) {
    std::vector<float> out(count);
    // Uniform noise between -1 and 1 has an RMS of 1 / sqrt(3), hence the factor sqrt(3). At -40
    // dB the amplitude is 0.01 * 1.732 = 0.0173.
    const double amp = std::pow(10.0, levelDb / 20.0) * std::sqrt(3.0);
    for (float& s : out) {
        // A linear congruential step that relies on unsigned wrap-around at 32 bits; the same seed
        // gives the same noise on every run.
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, which are the least random ones in such a generator, and maps the
        // other 24 to -1 up to just below 1.
        s = float(amp * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0));
    }
    return out;
}
// The seed is fixed, so two calls of equal length differ in level only, not in waveform.
std::vector<float> Noise(double seconds, double levelDb) {
    return Noise(size_t(seconds * kRate), levelDb, 7);
}

// Joins the parts end to end, with no gap or fade between them.
std::vector<float> Concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ImitationScore, SilenceAroundAClipChangesNothing) {
    // Padding of whole hops (220 samples) keeps the frames on the same grid.
    auto pad = [](int hops) { return std::vector<float>(size_t(220 * hops), 0.f); };
    const std::vector<float> voiced = Concat({pad(20), Voiced(1.0, 140), pad(20)});
    const std::vector<float> padded = Concat({pad(50), Voiced(1.0, 140), pad(70)});
    const is::Features a = is::ExtractFeatures(voiced), b = is::ExtractFeatures(padded);
    // Needed before the frame counts are compared: two silent clips would agree there without
    // showing anything.
    ASSERT_FALSE(a.Silent());
    // The padding differs by 80 hops in all, so equal counts mean that none of it became frames.
    ASSERT_EQ(a.frames, b.frames);
    EXPECT_FLOAT_EQ(is::Distance(a, b), 0.f);
}

TEST(ImitationScore, LoudnessDoesNotCountButTheOrderDoes) {
    const std::vector<float> voiced = Voiced(1.2, 120);
    std::vector<float> quiet = voiced;
    // A factor of 0.2 is about 14 dB quieter.
    for (float& s : quiet) s *= 0.2f;
    const is::Features a = is::ExtractFeatures(voiced);
    const float loudness = is::Distance(a, is::ExtractFeatures(quiet));
    const float reversed = is::Distance(a, is::ExtractFeatures(Reversed(voiced)));
    // Measured against the reversed clip, because a distance has no fixed scale of its own;
    // loudness may cost up to a twentieth of what the wrong order costs.
    EXPECT_LT(loudness, 0.05f * reversed);
    EXPECT_GT(reversed, 0.f);
}

TEST(ImitationScore, SilentClipsHaveNoFramesAndAnInfiniteDistance) {
    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<float> withNan = Voiced(0.8, 150);
    // One such sample is enough to make the whole clip count as silent.
    withNan[1000] = std::nanf("");
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one zero sample", {0.f}},
        {"shorter than a frame", Voiced(0.02, 150)},
        {"digital silence", std::vector<float>(kRate * 2, 0.f)},
        {"noise below the gate's floor", Noise(1.5, -62)},
        {"a click of 5 ms in silence", Concat({std::vector<float>(kRate / 2, 0.f), Voiced(0.005, 300),
                                               std::vector<float>(kRate / 2, 0.f)})},
        {"a sample that is not a number", withNan},
    };
    const is::Features voiced = is::ExtractFeatures(Voiced(1.0, 150));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const is::Features f = is::ExtractFeatures(c.samples);
        EXPECT_TRUE(f.Silent());
        // Checked with the silent clip on either side, since each argument needs its own guard.
        EXPECT_TRUE(std::isinf(is::Distance(voiced, f)));
        EXPECT_TRUE(std::isinf(is::Distance(f, voiced)));
    }
    // The counterpart of the -62 dB case: same waveform, same length, only louder, so level alone
    // decides.
    EXPECT_FALSE(is::ExtractFeatures(Noise(1.5, -40)).Silent());
}

TEST(ImitationScore, TheBandAlwaysLeavesAPathWhateverTheLengths) {
    // Clip lengths in seconds: equal, one much longer than the other, the shortest clip the gate keeps.
    const std::vector<std::pair<double, double>> lengths = {
        {1.0, 1.0}, {0.08, 3.0}, {3.0, 0.08}, {0.5, 1.7}, {1.7, 0.5}};
    for (const auto& [la, lb] : lengths) {
        SCOPED_TRACE(std::to_string(la) + " s against " + std::to_string(lb) + " s");
        const is::Features a = is::ExtractFeatures(Voiced(la, 130));
        // Starts at another pitch than a, so the distance stays above 0 even where both lengths
        // are equal.
        const is::Features b = is::ExtractFeatures(Voiced(lb, 170));
        ASSERT_FALSE(a.Silent());
        ASSERT_FALSE(b.Silent());
        const float d = is::Distance(a, b);
        // A band too narrow for lengths as unequal as 0.08 s and 3 s would leave no way from start
        // to end, and the distance would be infinite.
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_GT(d, 0.f);
        EXPECT_FLOAT_EQ(is::Distance(a, a), 0.f);
    }
}

TEST(ImitationScore, ScoreFollowsTheRatioToTheAnchorAndStarsTheScore) {
    // Between 0.2 and 1 the score falls in a straight line, 100 * (1 - r) / 0.8: a ratio of 0.6
    // gives 50 and 0.92 gives 10. Outside that range it is held at 100 or 0, and a ratio that is
    // not a number gives 0.
    const std::vector<std::pair<float, float>> ratios = {{0.f, 100.f}, {-1.f, 100.f},   {0.2f, 100.f},
                                                         {0.6f, 50.f}, {0.92f, 10.f},   {1.f, 0.f},
                                                         {3.f, 0.f},   {INFINITY, 0.f}, {NAN, 0.f}};
    for (const auto& [r, score] : ratios) EXPECT_NEAR(is::ScoreFromRatio(r), score, 1e-4f) << "r = " << r;

    // Each star bound belongs to the higher count; nextafter gives the largest float below it,
    // which must still get the lower one.
    const std::vector<std::pair<float, int>> stars = {
        {0.f, 0},           {std::nextafter(is::kOneStar, 0.f), 0},
        {is::kOneStar, 1},  {std::nextafter(is::kTwoStars, 0.f), 1},
        {is::kTwoStars, 2}, {is::kThreeStars, 3},
        {100.f, 3},         {NAN, 0}};
    for (const auto& [score, n] : stars) EXPECT_EQ(is::Stars(score), n) << "score " << score;
}

TEST(ImitationScore, AnchorsMeanTheForwardSliceAndTheNextSlices) {
    const std::vector<std::vector<float>> slices = {Voiced(1.0, 120), Voiced(1.3, 200, 0.7),
                                                    Voiced(0.9, 90, 2.0), std::vector<float>(kRate, 0.f)};
    const is::RoundAnchors round = is::ComputeRoundAnchors(slices);
    ASSERT_EQ(round.Count(), 4);
    std::vector<is::Features> f;
    for (const auto& s : slices) f.push_back(is::ExtractFeatures(s));
    // What slice i costs as an imitation of target `of`, over the warps.
    auto cost = [&](size_t of, const std::vector<float>& solve) {
        return is::WarpedDistance(f[of], is::ExtractWarpedFeatures(solve));
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float forward = cost(i, Reversed(slices[i]));
        // The others as target j against slice i warped (the warp on the other side).
        float others = 0;
        for (size_t j = 0; j < 3; ++j)
            if (j != i) others += cost(j, slices[i]) / 2;
        EXPECT_NEAR(round.anchors[i], (forward + others) / 2, 1e-4f * forward);
        EXPECT_EQ(round.lengths[i], int(slices[i].size()));
    }
    // The silent slice has no anchor, and a solve of it scores nothing.
    EXPECT_EQ(round.anchors[3], 0.f);
    EXPECT_TRUE(is::ScoreSolve(round, 3, Voiced(1.0, 120)).silent);

    // A round of one slice: the forward slice alone.
    const is::RoundAnchors one = is::ComputeRoundAnchors(std::span(slices.data(), 1));
    EXPECT_FLOAT_EQ(one.anchors[0], cost(0, Reversed(slices[0])));
}

TEST(ImitationScore, AnAnchorIsMeasuredAgainstAtMostEightOtherSlices) {
    // Twelve slices: the anchor of the fifth is measured against the eight that follow it in play
    // order, wrapping round to the first, so that the anchors' time grows with the round, not its square.
    std::vector<std::vector<float>> slices;
    for (int i = 0; i < 12; ++i) slices.push_back(Voiced(0.6 + 0.05 * i, 90 + 15 * i, i % 2 ? 0.7 : 1.6));
    const is::RoundAnchors round = is::ComputeRoundAnchors(slices);
    const size_t i = 4;
    const is::WarpedFeatures self = is::ExtractWarpedFeatures(slices[i]);
    float others = 0;
    for (size_t step = 1; step <= 8; ++step)
        others += is::WarpedDistance(round.targets[(i + step) % 12], self) / 8;
    const float forward =
        is::WarpedDistance(round.targets[i], is::ExtractWarpedFeatures(Reversed(slices[i])));
    EXPECT_NEAR(round.anchors[i], (forward + others) / 2, 1e-4f * forward);

    // The progress reaches the count once, after every slice.
    std::vector<int> done;
    is::ComputeRoundAnchors(std::span(slices.data(), 3), [&](int d, int count) {
        EXPECT_EQ(count, 3);
        done.push_back(d);
    });
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ImitationScore, OnlyTheFirstTenSecondsOfAClipCount) {
    // A 14-s clip with a louder sound after its first 10 s: that sound changes neither the gate nor
    // the features.
    const std::vector<float> first = Concat({Voiced(9.0, 120), std::vector<float>(kRate, 0.f)});
    std::vector<float> loud = Voiced(4.0, 300);
    for (float& s : loud) s *= 3.f;
    const is::Features cut = is::ExtractFeatures(first), whole = is::ExtractFeatures(Concat({first, loud}));
    ASSERT_FALSE(cut.Silent());
    EXPECT_EQ(whole.frames, cut.frames);
    EXPECT_EQ(is::Distance(cut, whole), 0.f);
}

TEST(ImitationScore, AnchorsComputedOnSeveralThreadsAtOnceAgree) {
    std::vector<TrimInfo> slices(3);
    slices[0].samples = Voiced(1.0, 120);
    slices[1].samples = Voiced(1.2, 180, 0.8);
    slices[2].samples = Voiced(0.8, 100, 1.8);
    // Computed before the threads start, as the reference for all of them.
    const is::RoundAnchors serial = is::ComputeRoundAnchors(slices);
    // Sized up front, so each thread writes to its own element and no element moves while they
    // run.
    std::vector<is::RoundAnchors> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&r, &slices] { r = is::ComputeRoundAnchors(slices); });
    // All threads must have ended before the results are read, and a thread still joinable when
    // destroyed would end the process.
    for (auto& t : threads) t.join();
    // Compared without tolerance: the same input must give the same bits on every thread, and
    // shared scratch data would show up here.
    for (const auto& r : results) EXPECT_EQ(r.anchors, serial.anchors);
}

TEST(ImitationScore, SolvesOutsideTheRoundOrSilentScoreNothing) {
    const std::vector<std::vector<float>> slices = {Voiced(1.0, 120), Voiced(1.1, 160, 0.8)};
    const is::RoundAnchors round = is::ComputeRoundAnchors(slices);
    // The first index on either side of the valid range 0 to 1.
    for (int index : {-1, 2}) {
        const is::SliceScore s = is::ScoreSolve(round, index, slices[0]);
        EXPECT_TRUE(s.silent);
        EXPECT_EQ(s.score, 0.f);
        EXPECT_EQ(s.stars, 0);
    }
    // A solve clip as the recorder stores an empty imitation: the paddings around one zero sample.
    const is::SliceScore empty = is::ScoreSolve(round, 1, std::vector<float>(kRate * 2 + 1, 0.f));
    EXPECT_TRUE(empty.silent);
    EXPECT_EQ(empty.stars, 0);
    // The slice against itself has distance 0, so the ratio is 0 and the score exactly 100.
    const is::SliceScore exact = is::ScoreSolve(round, 1, slices[1]);
    EXPECT_EQ(exact.score, 100.f);
    EXPECT_EQ(exact.stars, 3);
}

TEST(ImitationScore, TotalIsTheDurationWeightedMeanOfTheScoredSlices) {
    is::RoundAnchors round;
    round.targets.resize(3);
    // Not zero, because an anchor of 0 marks a slice that cannot be scored.
    round.anchors = {1.f, 1.f, 1.f};
    round.lengths = {kRate, 3 * kRate, 2 * kRate};
    auto score = [](int index, float value) {
        is::SliceScore s;
        s.index = index;
        s.score = value;
        return s;
    };
    const std::vector<is::SliceScore> two = {score(0, 80.f), score(1, 40.f)};
    const is::RoundTotal t = is::Total(round, two);
    // (80 * 1 + 40 * 3) / 4 = 50, where a plain mean would give 60. The third slice has no score
    // yet, so its two seconds must not weigh in.
    EXPECT_NEAR(t.score, (80.f * 1 + 40.f * 3) / 4, 1e-4f);
    EXPECT_EQ(t.scoredSlices, 2);
    EXPECT_EQ(t.stars, is::Stars(t.score));

    // Index 5 is not in the round and is left out, so the one remaining slice sets the total.
    const std::vector<is::SliceScore> outside = {score(5, 90.f), score(2, 100.f)};
    EXPECT_NEAR(is::Total(round, outside).score, 100.f, 1e-4f);
    EXPECT_EQ(is::Total(round, outside).scoredSlices, 1);
    // Without any score the total weight is 0; the result must be 0 and not 0 / 0.
    const is::RoundTotal none = is::Total(round, {});
    EXPECT_EQ(none.score, 0.f);
    EXPECT_EQ(none.stars, 0);
}

// --- Speech -----------------------------------------------------------------------------------------

// A fixed set of speech: every phrase in every voice at every speed. The targets are the phrases of the
// first two voices at the middle speed, reversed; a round is the phrases of one voice. The second set
// shares no phrase or voice with the first.
struct SpeechSet {
    // Part of the file names and of the report's keys, so it must differ between sets.
    const char* name;
    // Put between single quotes in the shell script, so a phrase must not contain an apostrophe.
    std::vector<std::string> phrases;
    std::vector<std::string> voices;
    // Exactly three are expected, because the test takes the targets' speed from index 1.
    std::vector<int> speeds;  // the middle one is the targets' speed
};
const std::vector<SpeechSet> kSets = {
    {"a",
     {"seven green apples", "open the window", "a cup of warm tea", "the river is cold",
      "thank you very much", "my little garden"},
     {"en", "en+f3", "en-us+m5", "en+f2"},
     {130, 150, 175}},
    {"b",
     {"the cat sat on the mat", "please call me later", "where is the station", "bright yellow sunflowers",
      "we are going home", "nobody knows the answer", "a quiet morning"},
     {"en-us+m2", "en+f4", "en-gb-scotland", "en+m7", "en-029+f1"},
     {120, 150, 190}},
};
// Every set needs at least this many voices, as the test indexes them directly.
constexpr int kTargetVoices = 2;

// Uses positions and not the texts, which keeps spaces out of the file names: "a-0-1-150" is the
// first phrase of set a in its second voice at speed 150.
std::string SpeechKey(const SpeechSet& set, size_t phrase, size_t voice, int speed) {
    return std::string(set.name) + "-" + std::to_string(phrase) + "-" + std::to_string(voice) + "-" +
           std::to_string(speed);
}

// All the speech of every set, made on first use by espeak-ng processes running side by side.
const std::map<std::string, std::vector<float>>& Speech() {
    // A static local is filled once, on the first call; a failed check inside is reported by
    // whichever test makes that call.
    static const std::map<std::string, std::vector<float>> speech = [] {
        const std::filesystem::path dir = testenv::FreshDir("speech");
        std::string script;
        std::vector<std::string> keys;
        for (const SpeechSet& set : kSets)
            for (size_t p = 0; p < set.phrases.size(); ++p)
                for (size_t v = 0; v < set.voices.size(); ++v)
                    for (int s : set.speeds) {
                        keys.push_back(SpeechKey(set, p, v, s));
                        // The closing & puts each process in the background: 72 for set a and 105
                        // for set b.
                        script += "espeak-ng -v " + set.voices[v] + " -s " + std::to_string(s) + " -w '" +
                                  (dir / (keys.back() + ".wav")).string() + "' '" + set.phrases[p] + "' &\n";
                    }
        // Keeps the script from returning before the last file is written. A plain wait exits with
        // 0 whatever the processes returned, so a failed one shows only when its file is read.
        script += "wait\n";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the shell opens it.
        std::ofstream(dir / "make.sh") << script;
        EXPECT_EQ(testenv::Shell("sh '" + (dir / "make.sh").string() + "'"), 0);
        std::map<std::string, std::vector<float>> out;
        for (const std::string& key : keys) {
            std::string error;
            std::vector<float> samples;
            EXPECT_TRUE(ReadAudioFileMono((dir / (key + ".wav")).string(), kRate, samples, error)) << error;
            // Stored even after a failed read, so that a later at() finds the key.
            out[key] = std::move(samples);
        }
        return out;
    }();
    return speech;
}

// The area under the curve of good against poor scores: the chance that a good one scores above a poor
// one (ties count half).
double Auc(const std::vector<float>& good, const std::vector<float>& poor) {
    // Good {3, 2} against poor {2, 1} wins three pairs and ties one: 3.5 / 4 = 0.875. Neither list
    // may be empty.
    double wins = 0;
    for (float g : good)
        for (float p : poor) wins += g > p ? 1.0 : g == p ? 0.5 : 0.0;
    return wins / (double(good.size()) * double(poor.size()));
}

float Quantile(std::vector<float> v, double q) {
    std::sort(v.begin(), v.end());
    // Takes an existing value without interpolating: with 10 values, q = 0.25 gives index 2, the
    // third smallest. The list must not be empty.
    return v[size_t(q * double(v.size() - 1))];
}

// An imitation recorded in a quiet room: 0.3 s of the room before and after it and the room's noise
// (white, -50 dB) under it all.
std::vector<float> InAQuietRoom(const std::vector<float>& solve) {
    const std::vector<float> room(size_t(0.3 * kRate), 0.f);
    std::vector<float> out = Concat({room, solve, room});
    // The fixed seed gives every clip the same room noise from its first sample on, so differences
    // in score do not come from the draw.
    const std::vector<float> noise = Noise(out.size(), -50, 99);
    for (size_t i = 0; i < out.size(); ++i) out[i] += noise[i];
    return out;
}

TEST(ImitationScoreSpeech, TheSameWordsInAnotherVoiceRankAboveOtherWordsForwardsAndNearSilence) {
    std::vector<float> allGood, allPoor;
    struct Condition {
        const char* name;
        bool room;
    };
    for (const Condition condition : {Condition{"clean", false}, Condition{"in a quiet room", true}})
        for (const SpeechSet& set : kSets) {
            SCOPED_TRACE(std::string("set ") + set.name + ", " + condition.name);
            auto say = [&](size_t phrase, size_t voice, int speed) -> const std::vector<float>& {
                return Speech().at(SpeechKey(set, phrase, voice, speed));
            };
            const int targetSpeed = set.speeds[1];
            std::vector<float> goodScores, poorScores;
            std::map<std::string, std::pair<int, int>> byKind;  // poor kind -> (right order, pairs)
            int right = 0, pairs = 0;
            double worstTargetShare = 1;
            for (size_t tv = 0; tv < kTargetVoices; ++tv) {
                std::vector<std::vector<float>> slices;
                for (size_t p = 0; p < set.phrases.size(); ++p)
                    slices.push_back(Reversed(say(p, tv, targetSpeed)));
                // The other phrases in the same voice serve as the wrong answers that set each
                // slice's anchor.
                const is::RoundAnchors round = is::ComputeRoundAnchors(slices);
                for (size_t p = 0; p < set.phrases.size(); ++p) {
                    SCOPED_TRACE("\"" + set.phrases[p] + "\" in " + set.voices[tv]);
                    // Every good and poor clip goes through here, so in the room condition both
                    // sides get the same pauses and noise.
                    auto score = [&](const std::vector<float>& solve) {
                        return is::ScoreSolve(round, int(p), condition.room ? InAQuietRoom(solve) : solve)
                            .score;
                    };
                    // The exact target always scores 100, digital silence 0.
                    EXPECT_EQ(is::ScoreSolve(round, int(p), slices[p]).score, 100.f);
                    EXPECT_EQ(is::ScoreSolve(round, int(p), std::vector<float>(kRate * 3 / 2, 0.f)).score,
                              0.f);

                    std::vector<float> good;
                    std::vector<std::pair<std::string, float>> poor;
                    // The next voice, wrapping round, is never the target's own, so wrong words
                    // are judged across voices just as the right ones are.
                    const size_t otherVoice = (tv + 1) % set.voices.size();
                    for (size_t v = 0; v < set.voices.size(); ++v) {
                        // Imitations in the target's own voice are left out, since they would be
                        // too easy: one of them is the target itself.
                        if (v == tv) continue;
                        for (int s : set.speeds) good.push_back(score(Reversed(say(p, v, s))));
                        poor.emplace_back("forwards", score(say(p, v, targetSpeed)));
                    }
                    for (size_t q = 0; q < set.phrases.size(); ++q)
                        if (q != p)
                            poor.emplace_back("other words",
                                              score(Reversed(say(q, otherVoice, targetSpeed))));
                    // Noise above the gate's floor (a quiet room) and below it.
                    poor.emplace_back("near-silence", score(Noise(1.4, -45)));
                    poor.emplace_back("near-silence", score(Noise(1.4, -65)));

                    int targetRight = 0, targetPairs = 0;
                    // Every good score meets every poor one. In set a that is 9 good (3 voices at
                    // 3 speeds) against 10 poor, or 90 pairs for each target.
                    for (float g : good)
                        for (const auto& [kind, value] : poor) {
                            // A tie counts as the wrong order here, unlike in Auc, so a good
                            // imitation scoring 0 gains nothing against silence at 0.
                            const bool ordered = g > value;
                            targetRight += ordered;
                            ++targetPairs;
                            byKind[kind].first += ordered;
                            ++byKind[kind].second;
                        }
                    right += targetRight;
                    pairs += targetPairs;
                    worstTargetShare = std::min(worstTargetShare, double(targetRight) / targetPairs);
                    goodScores.insert(goodScores.end(), good.begin(), good.end());
                    for (const auto& [kind, value] : poor) poorScores.push_back(value);
                }
            }
            const double share = double(right) / pairs;
            std::printf("set %s, %s: pairs in the right order %d of %d (%.1f %%), worst target %.1f %%\n",
                        set.name, condition.name, right, pairs, 100 * share, 100 * worstTargetShare);
            for (const auto& [kind, counts] : byKind)
                std::printf("  against %s: %.1f %%\n", kind.c_str(), 100.0 * counts.first / counts.second);
            std::printf("  AUC good against poor: %.4f\n", Auc(goodScores, poorScores));
            std::printf(
                "  good scores: 10 %% %.1f, 25 %% %.1f, median %.1f, 90 %% %.1f; poor: median %.1f, 90 %% "
                "%.1f, "
                "max %.1f\n",
                Quantile(goodScores, 0.1), Quantile(goodScores, 0.25), Quantile(goodScores, 0.5),
                Quantile(goodScores, 0.9), Quantile(poorScores, 0.5), Quantile(poorScores, 0.9),
                Quantile(poorScores, 1.0));
            // Set and condition together keep the four results apart; a repeated key would replace
            // the earlier value in the test report.
            const std::string key = std::string(set.name) + (condition.room ? "_room" : "_clean");
            RecordProperty("ordered_share_" + key, std::to_string(share));
            RecordProperty("auc_" + key, std::to_string(Auc(goodScores, poorScores)));
            // The bound holds for each set and condition over all its targets together: set a has
            // 12 targets and 1080 pairs, so at least 1026 must be in order. The worst single
            // target is only printed.
            EXPECT_GE(share, 0.95);
            allGood.insert(allGood.end(), goodScores.begin(), goodScores.end());
            allPoor.insert(allPoor.end(), poorScores.begin(), poorScores.end());
        }
    // Pooling compares good scores from one set with poor ones from another, which shows whether a
    // score means the same across rounds.
    std::printf("all sets and conditions: AUC %.4f\n", Auc(allGood, allPoor));
}

}  // namespace
