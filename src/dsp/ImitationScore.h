// How close an imitation (a solve) comes to its target (the reversed slice the player heard), as a score
// of 0 to 100 and 0 to 3 stars, and the duration-weighted total of a round. The score follows what was
// said and its shape in time, not the voice that said it nor its pitch: a friend's voice or the player's
// own an octave away should score as the words deserve.
//
// Method: only a clip's first 10 s count (kLongestClipSeconds); it loses its silence (or a room's steady
// noise) at both ends to an energy gate (a clip with nothing above the gate is silent and scores 0);
// 25-ms Hamming frames every 10 ms. Each frame's log power spectrum (no bin below 50 dB under the clip's
// loudest) is smoothed over +-86 Hz, so that what follows sees the spectral envelope, not the harmonics
// of the pitch; a 26-band mel filter bank from 250 to 8000 Hz (above most voices' fundamental) averages
// it, and cepstra c1 to c12 (no c0: loudness does not count) and their deltas over +-2 frames follow.
// Each coefficient's mean and spread over the clip's speech frames (within 30 dB of its loudest, not the
// pauses) are taken out: the microphone's colour and a voice's wider or narrower swings do not count.
// The solve is also measured through filter banks warped by 7 factors from 1/1.26 to 1.26 (a longer or
// shorter vocal tract, or a pitch shifted by up to about 400 cents with its formants), and the best
// warp is kept. Dynamic time warping with steps (1,0), (0,1), (1,1) in a band of +-20 % of the longer
// length around the length-scaled diagonal; the frame distance is one minus the cosine of the two
// frames; the cost is the path's total over its length.
//
// A cost means little on its own: speech of one voice against another costs more than a poor imitation
// within one voice. So it is measured against two costs of poor imitations. Each target has an anchor:
// the mean of the cost of the forward (not reversed) slice and the mean cost of up to 8 other reversed
// slices of the round (the next ones in play order; a round of one slice: the forward slice alone). And
// each solve is measured against itself backwards (its frames in the other order under its best warp):
// the same voice saying the same sounds in the wrong order. With r = sqrt(cost / anchor * cost /
// backwards), score = 100 * clamp((1 - r) / 0.8, 0, 1).
//
// Chosen by measurement (tests/dsp/ImitationScoreSpeechSetTest.cpp, tuning half: good-over-poor pairs
// in order, area under the curve): this method 99.8 %, 0.996; with the path's slope held between 1/2 and
// 2 (steps (1,1), (1,2), (2,1)) 96.2 %, 0.972; with the Euclidean frame distance 99.2 %, 0.990; with the
// anchor alone 99.3 %, 0.992; with the earlier method (no warps, no smoothing, a 64-Hz edge, the
// Euclidean distance, a +-10 % band, the anchor alone) 90.0 %, 0.908.
//
// Clips are mono floats at 22050 Hz (the game's sample rate). Threads: every function here is a pure
// function of its arguments and may run on any thread, several at once; the only shared data are
// constant tables built once on first use. The anchors depend only on the round: compute them once after
// slicing (ComputeRoundAnchors, about 10 ms per slice, linear in the round), off the main thread if
// need be, and score each solve against them (ScoreSolve, about 2 ms for a 1.5-s solve).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "dsp/TrimInfo.h"

namespace ImitationScore {

constexpr int kSampleRate = 22050;
constexpr int kCepstra = 12;
// c1..c12 then their deltas.
constexpr int kDims = 2 * kCepstra;

// Star thresholds on the score, chosen on the speech of the tuning half of the test's voices (espeak-ng
// and flite, men and women; each target's good imitations: the same words by each other voice at two
// speeds, reversed, and the target 400 cents up and down; poor ones: other words in another voice, the
// target forwards, faint noise, silence). At 20, 97.7 % of the good imitations had a star and 95.8 %
// of the poor ones none (at 18: 98.4 % and 93.2 %; at 22: 96.9 % and 96.9 %); no poor one reached 34.
// Two stars at 40 (70 % of the good ones: a typical good one), three at 70 (38 %: the same engine's
// voices and the pitch-shifted targets). A silent or empty solve scores 0: no star.
constexpr float kOneStar = 20.f;
constexpr float kTwoStars = 40.f;
constexpr float kThreeStars = 70.f;

// The frames of one clip after the gate: frames x kDims values, row by row. No frames: silent.
struct Features {
    int frames = 0;
    std::vector<float> values;
    bool Silent() const { return frames == 0; }
    const float* Frame(int i) const { return values.data() + size_t(i) * kDims; }
};

Features ExtractFeatures(std::span<const float> samples);

// Only the first this many seconds of a clip count (the longest solve the game records).
constexpr double kLongestClipSeconds = 10.0;

// A solve's features under each warp factor of the search (the unwarped ones among them: the same as
// ExtractFeatures gives).
struct WarpedFeatures {
    std::vector<Features> warps;
    bool Silent() const { return warps.empty() || warps.front().Silent(); }
};
WarpedFeatures ExtractWarpedFeatures(std::span<const float> samples);

// The warped distance of two clips (total over path length, >= 0); infinite when either is silent.
float Distance(const Features& a, const Features& b);
// The least distance of the target to the solve under any of its warps.
float WarpedDistance(const Features& target, const WarpedFeatures& solve);

// 100 * clamp((1 - r) / 0.8, 0, 1); 0 for a ratio that is not a number.
float ScoreFromRatio(float ratio);
// 0 to 3 by the thresholds above.
int Stars(float score);

// What a round's solves are measured against: each target's features, anchor and duration.
struct RoundAnchors {
    std::vector<Features> targets;
    std::vector<float> anchors;  // one per target; 0 for a silent target
    std::vector<int> lengths;    // target lengths in samples (the weights of the total)
    int Count() const { return int(targets.size()); }
};

// The round's reversed slices in play order (the slices' `samples`).
RoundAnchors ComputeRoundAnchors(std::span<const std::span<const float>> reversedSlices,
                                 const std::function<void(int done, int count)>& progress = {});
RoundAnchors ComputeRoundAnchors(std::span<const std::vector<float>> reversedSlices,
                                 const std::function<void(int done, int count)>& progress = {});
RoundAnchors ComputeRoundAnchors(std::span<const TrimInfo> slices);

struct SliceScore {
    int index = 0;
    float score = 0;      // 0 to 100
    int stars = 0;        // 0 to 3
    bool silent = false;  // nothing above the gate in the solve (or in its target)
    float cost = 0;       // the warped distance (infinite when silent)
};

// The solve of slice `index` (a solve clip with its padding, or the bare imitation: the gate drops
// silence). An index outside the round scores 0 as silent.
SliceScore ScoreSolve(const RoundAnchors& round, int index, std::span<const float> solve);

struct RoundTotal {
    float score = 0;  // duration-weighted mean of the scored slices; 0 when none is scored
    int stars = 0;
    int scoredSlices = 0;
};
// The total over the slices that have a score (a slice without a solve is left out).
RoundTotal Total(const RoundAnchors& round, std::span<const SliceScore> scores);

}  // namespace ImitationScore
