#include "recording/RoundScore.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/Log.h"
#include "recording/Recorder.h"

namespace {

const bool kStaticsReset = Scene::AddStaticReset([] { RoundScore::main = nullptr; });

}  // namespace

// A std::thread destroyed while joinable ends the process, so the join must come before the
// members go, even if OnDestroy was not called.
RoundScore::~RoundScore() {
    StopHelper();
}

void RoundScore::Awake() {
    if (!main) main = this;
    if (!computeAnchors)
        computeAnchors = [](std::span<const std::span<const float>> slices) {
            return ImitationScore::ComputeRoundAnchors(slices);
        };
    if (!scoreSolve) scoreSolve = ImitationScore::ScoreSolve;
}

void RoundScore::OnDestroy() {
    StopHelper();
    if (main == this) main = nullptr;
}

void RoundScore::StopHelper() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    // What the job computes now ends; it then finds the stop and returns.
    drain_.Reset();
    idle_.notify_all();
}

const RoundState* RoundScore::Watched() const {
    if (round) return round();
    return Recorder::main ? &Recorder::main->round() : nullptr;
}

bool RoundScore::scoring() const {
    if (anchorsPending_) return true;
    return std::any_of(slices.begin(), slices.end(), [](const Slice& s) { return s.pending; });
}

void RoundScore::WaitForScoring() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the worker takes a job out before running it, and busy_ covers
    // that time.
    idle_.wait(lock, [this] { return stop_ || (queue_.empty() && !busy_); });
}

// --- Watching the round -----------------------------------------------------------------------------------

void RoundScore::Update() {
    TakeResults();
    const RoundState* r = Watched();
    if (!r) return;
    currentSlice = r->piece;
    finalView = r->step >= 3;
    if (r->step == 0 || r->pieces.empty()) {
        if (!roundClips_.empty()) Drop();
        return;
    }

    const size_t count = r->pieces.size();
    bool same = roundClips_.size() == count;
    for (size_t i = 0; same && i < count; ++i) same = roundClips_[i] == r->pieces[i].clip;
    if (!same) StartRound(*r);

    const size_t solves = std::min(r->solves.size(), count);
    for (size_t i = 0; i < solves; ++i) {
        const AudioClipPtr& clip = r->solves[i];
        if (clip == solveClips_[i]) continue;
        solveClips_[i] = clip;
        slices[i] = Slice{};
        solveIds_[i] = ++nextSolveId_;
        total.reset();
        if (!clip) continue;
        slices[i].pending = true;
        lastSolved = int(i);
        Work work;
        work.generation = generation_;
        work.index = int(i);
        work.solveId = solveIds_[i];
        work.solve = work.Hold(clip, {});
        Post(std::move(work));
    }
    UpdateTotal();
}

void RoundScore::Drop() {
    ++generation_;
    {
        std::lock_guard lock(mutex_);
        // Under one lock, results already delivered are cleared and the running job's result is
        // made stale, so neither can reach the next round.
        current_ = generation_;
        queue_.clear();
        results_.clear();
    }
    roundClips_.clear();
    solveClips_.clear();
    solveIds_.clear();
    slices.clear();
    total.reset();
    lastSolved = -1;
    anchors_.reset();
    anchorsPending_ = false;
}

void RoundScore::StartRound(const RoundState& r) {
    Drop();
    const size_t count = r.pieces.size();
    Work work;
    work.generation = generation_;
    work.slices.reserve(count);
    for (const TrimInfo& slice : r.pieces) {
        roundClips_.push_back(slice.clip);
        // A slice's clip holds its samples as they are: the job reads them there.
        work.slices.push_back(work.Hold(slice.clip, slice.samples));
    }
    solveClips_.assign(count, nullptr);
    solveIds_.assign(count, 0);
    slices.assign(count, Slice{});
    anchorsPending_ = true;
    Post(std::move(work));
}

std::span<const float> RoundScore::Work::Hold(const AudioClipPtr& clip, std::span<const float> fallback) {
    if (clip) {
        if (const std::span<const float> view = clip->View(); !view.empty()) {
            clips.push_back(clip);
            return view;
        }
        copies.push_back(clip->GetAll());
    } else {
        copies.emplace_back(fallback.begin(), fallback.end());
    }
    return copies.back();
}

void RoundScore::Post(Work work) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        queue_.push_back(std::move(work));
        if (std::exchange(draining_, true)) return;
    }
    // The job before (if any) has found the queue empty and is returning: its handle's release waits for
    // that moment only.
    drain_ = JobRunner::Shared().Submit([this] { Drain(); });
    if (drain_.Cancelled()) {
        // The runner is shut down (the program is ending): nothing will be scored.
        std::lock_guard lock(mutex_);
        queue_.clear();
        draining_ = false;
    }
}

void RoundScore::TakeResults() {
    std::vector<Result> taken;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short; the results are published without holding up the worker.
        taken.swap(results_);
    }
    for (Result& result : taken) {
        if (result.generation != generation_) continue;
        if (result.index < 0) {
            // After a failure anchors_ stays empty, so the round gets no total.
            anchorsPending_ = false;
            if (result.failed)
                Log::Warning(
                    "RoundScore: the round's anchors could not be computed; the solves get no score");
            else
                anchors_ = std::move(result.anchors);
            continue;
        }
        const size_t i = size_t(result.index);
        if (i >= slices.size() || solveIds_[i] != result.solveId) continue;
        Slice& slice = slices[i];
        slice.pending = false;
        if (result.failed) continue;
        slice.scored = true;
        slice.score = result.score.score;
        slice.stars = result.score.stars;
        slice.silent = result.score.silent;
    }
}

void RoundScore::UpdateTotal() {
    // An existing total is kept until a changed solve or a new round resets it.
    if (!finalView || total || !anchors_ || scoring()) return;
    std::vector<ImitationScore::SliceScore> scored;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (!slices[i].scored) continue;
        ImitationScore::SliceScore s;
        // The slice's own index is kept because unscored slices are skipped: with slices 0 and 2
        // scored, the second entry has index 2.
        s.index = int(i);
        s.score = slices[i].score;
        s.stars = slices[i].stars;
        s.silent = slices[i].silent;
        scored.push_back(s);
    }
    total = ImitationScore::Total(*anchors_, scored);
}

// --- The job ----------------------------------------------------------------------------------------------

void RoundScore::Drain() {
    std::shared_ptr<const ImitationScore::RoundAnchors>& anchors = jobAnchors_;
    uint64_t& anchorsGeneration = jobAnchorsGeneration_;
    for (;;) {
        Work job;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || queue_.empty()) {
                draining_ = false;
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        Result result;
        result.generation = job.generation;
        result.index = job.index;
        result.solveId = job.solveId;
        try {
            if (job.index < 0) {
                anchors.reset();
                anchors = std::make_shared<const ImitationScore::RoundAnchors>(computeAnchors(job.slices));
                anchorsGeneration = job.generation;
                result.anchors = anchors;
            } else if (anchors && anchorsGeneration == job.generation) {
                result.score = scoreSolve(*anchors, job.index, job.solve);
            } else {
                result.failed = true;
            }
        } catch (const std::exception&) {
            result.failed = true;
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            if (job.generation == current_) results_.push_back(std::move(result));
        }
        idle_.notify_all();
    }
}
