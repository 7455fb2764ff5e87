// The job runner: every background thread of the game and of the tools is one of its workers.
//
// Two lanes, each a fixed pool of workers whose size is set when the runner is made. A lane's threads
// are started as its jobs first need them (a job queued while no worker is free starts one, up to the
// size), stay for the next jobs and are joined at the runner's shutdown. Jobs of one lane start in the
// order they were submitted.
//   - Compute: the processing (an original's, the scores, a file read as the original, the picture
//     module's loading) and the workers of the parallel loops. Sized from the processors this process may
//     run on, clamped to [kLeastCompute, kMostCompute] (tests give their own size).
//   - Blocking: work that waits on something outside, an HTTP request up to its time-out: a few workers of
//     its own, so a server that hangs never holds up the processing.
//
// Cancelling. Every job is cancelled through its handle (Job::Cancel): a job still queued never runs (its
// handle is ready at once, as cancelled); a running one is told through its StopToken, which it polls
// where it can stop early, and runs until it returns. Dropping a handle cancels its job and waits for it,
// as std::jthread does: a job that uses its owner's members is safe when the handle is one of them.
//
// Shutdown drops what is pending and lets what runs come to its end: the queued jobs are cancelled (they
// never run, their waiters wake and Get() throws JobCancelled), the running ones are told to stop, and
// Shutdown returns once they have returned and every worker is joined. A job submitted afterwards is
// cancelled at once, and a parallel loop runs on its caller alone.
//
// The shared runner. Each program starts it first thing (JobRunner::Start) and stops it last, after
// everything that submits jobs is gone: the game after the scene's teardown (whose components wait for
// their jobs) and the HTTP client's shutdown, before the window and the devices close; the tool after its
// command. A program that does not start it (a benchmark, a test) gets one made at its first use and shut
// down when the program exits.
//
// Parallel loops. ParallelFor(count, most, body) calls body(i) for every i in [0, count), on the caller
// and on at most most - 1 workers of the compute lane, which take the indices from a shared counter, and
// returns once every call has returned. The caller takes indices until none is left and only then waits,
// and only for the indices that workers have taken (those are running): a loop called from inside a job
// finishes even on a pool of one. The first exception a call throws is thrown by ParallelFor, once every
// call taken has ended (the indices not yet taken are skipped).
//
// Threads: Submit, ParallelFor and the handles may be used from any thread, jobs included (a job should
// not wait for another job of its lane: on a full pool that waits forever; ParallelFor is the way to share
// work). One handle is used by one thread at a time. Start, Stop and Shutdown: the main thread, at a
// program's start and end. A job runs on a worker thread: whatever it touches is its own or guarded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// What a running job polls to learn that it has been cancelled (or that the runner shuts down).
class StopToken {
  public:
    StopToken() = default;
    explicit StopToken(const std::atomic<bool>* flag) : flag_(flag) {}
    bool StopRequested() const { return flag_ && flag_->load(std::memory_order_relaxed); }
    // The flag itself, for the calls that take one (ReadAudioFileStart); null for a token that never stops.
    const std::atomic<bool>* Flag() const { return flag_; }

  private:
    const std::atomic<bool>* flag_ = nullptr;
};

enum class JobLane { Compute, Blocking };

// Thrown by Job::Get for a job that was cancelled before it ran.
class JobCancelled : public std::runtime_error {
  public:
    JobCancelled() : std::runtime_error("the job was cancelled before it ran") {}
};

namespace job_detail {

// The state of one job, shared by its handle and the runner.
class Core {
  public:
    enum Phase : int { kQueued, kRunning, kFinished, kCancelled };
    virtual ~Core() = default;

    // Queued -> Running: true when the caller is to run the job (a cancelled one is not).
    bool Claim();
    // Runs the job on the claiming worker and ends it (the result or the exception is kept).
    void RunClaimed();
    // Asks a running job to stop; a queued one is cancelled and never runs.
    void Cancel();
    bool Ended() const;
    bool WasCancelled() const { return phase_.load(std::memory_order_acquire) == kCancelled; }
    void Wait();
    // Rethrows what the job threw, or JobCancelled; nothing after a run that returned.
    void Rethrow();

  protected:
    // Calls the job (writing its result) and drops the callable. Its exception is caught by RunClaimed.
    virtual void Invoke(const StopToken& stop) = 0;
    // Drops the callable of a job that will never run.
    virtual void Discard() = 0;

  private:
    void End(int phase);

    std::atomic<int> phase_{kQueued};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::exception_ptr error_;
};

template <typename T>
class ResultCore : public Core {
  public:
    std::optional<T> value;
};
template <>
class ResultCore<void> : public Core {};

template <typename F>
auto Call(F& f, const StopToken& stop) {
    if constexpr (std::is_invocable_v<F&, const StopToken&>)
        return f(stop);
    else
        return f();
}

template <typename F>
using CallResult = decltype(Call(std::declval<F&>(), std::declval<const StopToken&>()));

template <typename T, typename F>
class FunctionCore final : public ResultCore<T> {
  public:
    explicit FunctionCore(F f) : function_(std::move(f)) {}

  protected:
    void Invoke(const StopToken& stop) override {
        if constexpr (std::is_void_v<T>)
            Call(*function_, stop);
        else
            this->value.emplace(Call(*function_, stop));
        function_.reset();
    }
    void Discard() override { function_.reset(); }

  private:
    std::optional<F> function_;
};

}  // namespace job_detail

// The submitter's handle of one job. Move-only; dropping it (or assigning another job to it) cancels the
// job it held and waits for it.
template <typename T>
class Job {
  public:
    Job() = default;
    explicit Job(std::shared_ptr<job_detail::ResultCore<T>> core) : core_(std::move(core)) {}
    ~Job() { Reset(); }
    Job(Job&& other) noexcept = default;
    Job& operator=(Job&& other) noexcept {
        if (this != &other) {
            Reset();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // A job is held (submitted and not yet taken by Get or Reset).
    bool Valid() const { return bool(core_); }
    // The job has ended: returned, thrown, or cancelled before it ran.
    bool Ready() const { return core_ && core_->Ended(); }
    // It ended without running (cancelled while queued, or submitted to a runner that was shut down).
    bool Cancelled() const { return core_ && core_->WasCancelled(); }
    void Wait() const {
        if (core_) core_->Wait();
    }
    // Cancels the job (see the top of the file); Wait or Get to know it has ended.
    void Cancel() {
        if (core_) core_->Cancel();
    }
    // Waits, then gives the result, or throws what the job threw (JobCancelled for one that never ran).
    // The handle is empty afterwards.
    T Get() {
        std::shared_ptr<job_detail::ResultCore<T>> core = std::move(core_);
        core->Wait();
        core->Rethrow();
        if constexpr (!std::is_void_v<T>) return std::move(*core->value);
    }
    // Cancels the job, waits for it and lets it go.
    void Reset() {
        if (!core_) return;
        core_->Cancel();
        core_->Wait();
        core_.reset();
    }

  private:
    std::shared_ptr<job_detail::ResultCore<T>> core_;
};

struct JobRunnerOptions {
    // Workers of the compute lane; 0: from the processors (see the top of the file).
    unsigned computeWorkers = 0;
    // Workers of the blocking lane; 0: JobRunner::kBlockingWorkers.
    unsigned blockingWorkers = 0;
};

class JobRunner {
  public:
    // Bounds of the compute lane's size when it is chosen from the processors.
    static constexpr unsigned kLeastCompute = 2;
#if defined(__EMSCRIPTEN__) && defined(TALOMIR_PTHREAD_POOL_SIZE)
    // In the browser every thread comes from the page's pool of workers made at start (the link's
    // PTHREAD_POOL_SIZE): both lanes and one more thread (the main loop's, in the tests) fit in it.
    static constexpr unsigned kBlockingWorkers = 1;
    static constexpr unsigned kMostCompute = TALOMIR_PTHREAD_POOL_SIZE - kBlockingWorkers - 1;
    static_assert(TALOMIR_PTHREAD_POOL_SIZE >= kLeastCompute + kBlockingWorkers + 1);
#else
    static constexpr unsigned kBlockingWorkers = 2;
    static constexpr unsigned kMostCompute = 8;
#endif

    using Options = JobRunnerOptions;

    explicit JobRunner(const Options& options = {});
    // Shuts down (see Shutdown).
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Cancels the queued jobs, tells the running ones to stop, waits for them and joins the workers.
    // Twice is harmless.
    void Shutdown();

    // Queues `f` on the lane. `f` takes a const StopToken& or nothing; its result is the job's result.
    template <typename F>
    auto Submit(F&& f, JobLane lane = JobLane::Compute) {
        using Function = std::decay_t<F>;
        using T = job_detail::CallResult<Function>;
        auto core = std::make_shared<job_detail::FunctionCore<T, Function>>(std::forward<F>(f));
        Enqueue(lane, core);
        return Job<T>(std::move(core));
    }

    // Calls body(i) for i in [0, count) on the caller and at most most - 1 compute workers (see the top).
    template <typename F>
    void ParallelFor(size_t count, unsigned most, F&& body) {
        auto call = [](void* context, size_t i) { (*static_cast<std::remove_reference_t<F>*>(context))(i); };
        RunLoop(count, most, call, const_cast<void*>(static_cast<const void*>(&body)));
    }

    unsigned ComputeWorkers() const;
    unsigned BlockingWorkers() const;

    // The compute lane's size for `processors` (at least one).
    static unsigned ComputeWorkersFor(unsigned processors);
    // The processors this process may run on (its affinity where the system tells it).
    static unsigned Processors();

    // The shared runner (see the top of the file). Start makes it (a second Start is ignored); Stop shuts
    // it down and leaves it in place, so a late Submit gets a cancelled job rather than a dangling runner.
    static void Start(const Options& options = {});
    static void Stop();
    static JobRunner& Shared();

  private:
    struct Lane;
    using LoopCall = void (*)(void* context, size_t index);

    void Enqueue(JobLane lane, std::shared_ptr<job_detail::Core> core);
    void RunLoop(size_t count, unsigned most, LoopCall call, void* context);
    void Work(Lane& lane, size_t slot);

    std::mutex mutex_;
    bool stopped_ = false;
    std::unique_ptr<Lane> compute_;
    std::unique_ptr<Lane> blocking_;
};
