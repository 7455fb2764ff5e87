// How close an imitation (a solve) comes to its target (the reversed slice the player heard), as a score
// of 0 to 100 and 0 to 3 stars, and the duration-weighted total of a round.
//
// Method: each clip loses its silence (or a room's steady noise) at both ends to an energy gate (a clip
// with nothing above the gate is silent and scores 0); 25-ms Hamming frames every 10 ms; a 26-band mel
// filter bank from 64 to 8000 Hz, no band below 50 dB under the clip's loudest; cepstra c1 to c12 (no c0, so loudness does not count) and their deltas over +-2 frames, each
// coefficient's mean over the clip subtracted (so the microphone's colour does not count) and its spread
// over the clip divided out (so a voice's wider or narrower swings do not count). Dynamic time
// warping with the Euclidean frame distance, steps (1,0), (0,1), (1,1), in a band of +-10 % of the longer
// length around the length-scaled diagonal; the cost is the path's total over its length.
//
// A cost means little on its own: speech of one voice against another costs more than a poor imitation
// within one voice. So each target has an anchor, what a poor imitation of it costs: the mean of the
// cost of the forward (not reversed) slice and the mean cost of the round's other reversed slices (in a
// round of one slice, the forward slice alone). With r = cost / anchor,
// score = 100 * clamp((1 - r) / 0.8, 0, 1).
//
// Clips are mono floats at 22050 Hz (Settings::sampleRate). Threads: every function here is a pure
// function of its arguments and may run on any thread, several at once; the only shared data are
// constant tables built once on first use. The anchors depend only on the round: compute them once after
// slicing (ComputeRoundAnchors, a few milliseconds per slice), off the main thread if need be, and score
// each solve against them (ScoreSolve, about a millisecond for a 1.5-s solve).
#pragma once

#include <span>
#include <vector>

#include "dsp/TrimInfo.h"

namespace ImitationScore {

constexpr int kSampleRate = 22050;
constexpr int kCepstra = 12;
// c1..c12 then their deltas.
constexpr int kDims = 2 * kCepstra;

// Star thresholds on the score, from the scores of espeak-ng speech (the same words in another voice,
// reversed, against other words, the words forwards and near-silence, clean and in a quiet room): no
// poor imitation reached 10; a good one scores 17 to 22 at the 10th percentile, 29 to 34 at the median
// and 46 to 63 at the 90th. One star is clearly better than any poor imitation, two a typical good one,
// three about the best fifth. A silent or empty solve scores 0: no star.
constexpr float kOneStar = 12.f;
constexpr float kTwoStars = 25.f;
constexpr float kThreeStars = 45.f;

// The frames of one clip after the gate: frames x kDims values, row by row. No frames: silent.
struct Features {
    int frames = 0;
    std::vector<float> values;
    bool Silent() const { return frames == 0; }
    const float* Frame(int i) const { return values.data() + size_t(i) * kDims; }
};

Features ExtractFeatures(std::span<const float> samples);

// The warped distance of two clips (total over path length, >= 0); infinite when either is silent.
float Distance(const Features& a, const Features& b);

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
RoundAnchors ComputeRoundAnchors(std::span<const std::vector<float>> reversedSlices);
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
