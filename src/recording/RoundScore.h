// The scores of a round's imitations: after slicing, the round's anchors (what a poor imitation of each
// slice costs) are computed in the background; after each solve, that solve is scored against its target
// (the reversed slice the player heard) once the anchors are ready. The work is queued here and done in
// order by one job of the shared runner at a time (platform/JobRunner.h), which runs while there is work.
// Scoring never delays the round: the results are taken on the main thread in Update and published in
// `slices` and, at the final view, in `total`.
//
// The component needs no calls from the recorder: every frame it looks at the round (RoundState, read
// only; the recorder writes it).
//   - A new round: the slices' clips (`pieces[i].clip`) are not the ones scored so far, at step 1 or
//     later (the recorder puts a new list in place when an original is processed).
//   - A solve: `solves[i]` is a clip not seen before for slice i (a slice solved again is scored again;
//     the older score is dropped).
//   - Start over: `step` is back at 0 (or the round has no slices any more).
//   - The final view: `step` 3 or later; the total is set once every solved slice is scored.
// A new round or a start over drops everything of the round before: the work waiting in the queue is
// thrown away, and what the job is computing at that moment is discarded when it ends (a computation
// cannot be interrupted; the longest, the anchors of a 60-s round, takes about 0.15 s). Destruction
// empties the queue and waits for the job.
//
// Threads: the public fields (the round's source too), Update and the other calls are main-thread only.
// The job sees only copies of the samples (taken on the main thread) and the two scoring functions,
// which are pure.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "dsp/ImitationScore.h"
#include "platform/AudioClip.h"
#include "platform/JobRunner.h"
#include "platform/Scene.h"
#include "recording/RoundState.h"

class RoundScore : public Component {
  public:
    static inline RoundScore* main = nullptr;

    // The round the component watches; the round of Recorder::main when not set.
    RoundSource round;

    // The work the job runs: the anchors of the round's reversed slices, and one solve's score.
    // Both default to the imitation scorer's; tests put slower or blocking ones in their place. Set them
    // before the first frame.
    using AnchorsFunction =
        std::function<ImitationScore::RoundAnchors(std::span<const std::span<const float>> reversedSlices)>;
    using ScoreFunction = std::function<ImitationScore::SliceScore(const ImitationScore::RoundAnchors&,
                                                                   int index, std::span<const float> solve)>;
    AnchorsFunction computeAnchors;
    ScoreFunction scoreSolve;

    struct Slice {
        // A solve of this slice is being scored (its result comes in a later frame).
        bool pending = false;
        // The solve has a score (score, stars, silent below hold it).
        bool scored = false;
        float score = 0;      // 0 to 100
        int stars = 0;        // 0 to 3
        bool silent = false;  // nothing above the gate in the solve: no star, the tip "try again"
    };
    // One entry per slice of the round being scored (empty before a round and after a start over).
    std::vector<Slice> slices;
    // The round's total (the duration-weighted mean of the scored slices) at the final view, once every
    // solved slice is scored; empty before.
    std::optional<ImitationScore::RoundTotal> total;
    // The slice whose solve came last (-1 before the round's first solve).
    int lastSolved = -1;
    // The player's place in the round, as of this frame: the slice the segment counter names, and
    // whether the round is at its final view (step 3 or later).
    int currentSlice = 0;
    bool finalView = false;

    // True while the anchors or a solve's score are on their way.
    bool scoring() const;
    bool anchorsReady() const { return bool(anchors_); }
    // The round's anchors once they are taken (null before).
    const ImitationScore::RoundAnchors* anchors() const { return anchors_.get(); }
    // Counts rounds taken up (a new round or a start over adds one); results of an older one are dropped.
    uint64_t generation() const { return generation_; }
    // Blocks until the job has finished what it was given (the next Update takes the results).
    // For callers that must not let frames run meanwhile: tests and benchmarks.
    void WaitForScoring();

    ~RoundScore() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct Work {
        uint64_t generation = 0;
        int index = -1;  // -1: the anchors; else the slice of the solve
        uint64_t solveId = 0;
        // The samples read: in place in the clips held here (no copy of a round's length), or in
        // `copies` for a clip whose storage is not one block. Spans stay valid when the work is moved.
        std::vector<std::span<const float>> slices;
        std::span<const float> solve;
        std::vector<AudioClipPtr> clips;
        std::vector<std::vector<float>> copies;
        // Reads `clip` (held) or, without one, a copy of `fallback`.
        std::span<const float> Hold(const AudioClipPtr& clip, std::span<const float> fallback);
    };
    struct Result {
        uint64_t generation = 0;
        int index = -1;
        uint64_t solveId = 0;
        std::shared_ptr<const ImitationScore::RoundAnchors> anchors;
        ImitationScore::SliceScore score;
        bool failed = false;  // the computation threw (out of memory): no score
    };

    const RoundState* Watched() const;
    // Drops the round: the queue is emptied, whatever the helper returns for it is thrown away.
    void Drop();
    void StartRound(const RoundState& r);
    void Post(Work work);
    void TakeResults();
    void UpdateTotal();
    // The job: takes the queue's work in order until the queue is empty.
    void Drain();
    // Empties the queue and waits for the job (twice is harmless).
    void StopHelper();

    // Main thread.
    uint64_t generation_ = 0;
    std::vector<AudioClipPtr> roundClips_;  // the slices' clips of the round scored (held: no reuse)
    std::vector<AudioClipPtr> solveClips_;  // the solve clip last seen per slice
    std::vector<uint64_t> solveIds_;        // the id of the solve each slice waits for
    uint64_t nextSolveId_ = 0;
    std::shared_ptr<const ImitationScore::RoundAnchors> anchors_;
    bool anchorsPending_ = false;

    // Shared with the job (under mutex_).
    std::mutex mutex_;
    std::condition_variable idle_;  // the job has finished a piece of work
    std::deque<Work> queue_;
    std::vector<Result> results_;
    uint64_t current_ = 0;  // the generation still wanted
    bool busy_ = false;
    bool draining_ = false;  // a job is submitted and has not yet found the queue empty
    bool stop_ = false;

    // The job's own: the anchors of the newest round it computed (one job at a time uses them).
    std::shared_ptr<const ImitationScore::RoundAnchors> jobAnchors_;
    uint64_t jobAnchorsGeneration_ = 0;
    // Main thread.
    Job<void> drain_;
};
