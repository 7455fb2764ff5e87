#include "platform/JobRunner.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

// --- One job ----------------------------------------------------------------------------------------------

namespace job_detail {

bool Core::Claim() {
    int queued = kQueued;
    return phase_.compare_exchange_strong(queued, kRunning, std::memory_order_acq_rel);
}

void Core::RunClaimed() {
    try {
        Invoke(StopToken(&stop_));
    } catch (...) {
        error_ = std::current_exception();
        Discard();
    }
    End(kFinished);
}

void Core::Cancel() {
    stop_.store(true, std::memory_order_relaxed);
    int queued = kQueued;
    if (phase_.compare_exchange_strong(queued, kCancelled, std::memory_order_acq_rel)) {
        // No worker will take it: its callable (and what it holds) goes now.
        Discard();
        End(kCancelled);
    }
}

void Core::End(int phase) {
    {
        std::lock_guard lock(mutex_);
        phase_.store(phase, std::memory_order_release);
    }
    ended_.notify_all();
}

bool Core::Ended() const {
    const int phase = phase_.load(std::memory_order_acquire);
    return phase == kFinished || phase == kCancelled;
}

void Core::Wait() {
    if (Ended()) return;
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return Ended(); });
}

void Core::Rethrow() {
    if (WasCancelled()) throw JobCancelled();
    if (error_) std::rethrow_exception(error_);
}

}  // namespace job_detail

// --- The lanes --------------------------------------------------------------------------------------------

struct JobRunner::Lane {
    explicit Lane(unsigned n) : size(n), running(n) {}
    const unsigned size;
    std::deque<std::shared_ptr<job_detail::Core>> queue;  // under the runner's mutex
    std::condition_variable wake;
    std::vector<std::thread> workers;  // started as jobs first need them, up to `size`
    size_t idle = 0;                   // workers waiting for a job
    // The job each worker runs (null: none), so that Shutdown can tell it to stop.
    std::vector<std::shared_ptr<job_detail::Core>> running;
};

unsigned JobRunner::Processors() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return unsigned(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned JobRunner::ComputeWorkersFor(unsigned processors) {
    return std::clamp(processors, kLeastCompute, kMostCompute);
}

JobRunner::JobRunner(const Options& options)
    : compute_(std::make_unique<Lane>(options.computeWorkers ? options.computeWorkers
                                                             : ComputeWorkersFor(Processors()))),
      blocking_(
          std::make_unique<Lane>(options.blockingWorkers ? options.blockingWorkers : kBlockingWorkers)) {}

JobRunner::~JobRunner() {
    Shutdown();
}

unsigned JobRunner::ComputeWorkers() const {
    return compute_->size;
}

unsigned JobRunner::BlockingWorkers() const {
    return blocking_->size;
}

void JobRunner::Enqueue(JobLane which, std::shared_ptr<job_detail::Core> core) {
    Lane& lane = which == JobLane::Blocking ? *blocking_ : *compute_;
    std::unique_lock lock(mutex_);
    if (stopped_) {
        lock.unlock();
        core->Cancel();
        return;
    }
    lane.queue.push_back(std::move(core));
    // Each waiting worker takes one queued job; one more is started while there are fewer of them than
    // jobs (a worker is started when first needed, as a thread of its own would be, and stays for the
    // next).
    if (lane.queue.size() > lane.idle && lane.workers.size() < lane.size) {
        const size_t slot = lane.workers.size();
        lane.workers.emplace_back([this, &lane, slot] { Work(lane, slot); });
        return;
    }
    // Woken after the lock is let go, so that the worker does not wake only to wait for it.
    lock.unlock();
    lane.wake.notify_one();
}

void JobRunner::Work(Lane& lane, size_t slot) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++lane.idle;
        lane.wake.wait(lock, [&] { return stopped_ || !lane.queue.empty(); });
        --lane.idle;
        if (stopped_) return;
        std::shared_ptr<job_detail::Core> job = std::move(lane.queue.front());
        lane.queue.pop_front();
        // A job cancelled while it was queued is passed over.
        if (!job->Claim()) continue;
        lane.running[slot] = job;
        lock.unlock();
        job->RunClaimed();
        lock.lock();
        lane.running[slot].reset();
    }
}

void JobRunner::Shutdown() {
    std::vector<std::shared_ptr<job_detail::Core>> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ && compute_->workers.empty() && blocking_->workers.empty()) return;
        stopped_ = true;
        for (Lane* lane : {compute_.get(), blocking_.get()}) {
            for (auto& job : lane->queue) dropped.push_back(std::move(job));
            lane->queue.clear();
            for (auto& job : lane->running)
                if (job) job->Cancel();
            for (auto& worker : lane->workers) workers.push_back(std::move(worker));
            lane->workers.clear();
            lane->wake.notify_all();
        }
    }
    // Outside the lock: a dropped job's callable may own a handle whose release waits for another job.
    for (auto& job : dropped) job->Cancel();
    for (auto& worker : workers) worker.join();
}

// --- Parallel loops ---------------------------------------------------------------------------------------

namespace {

struct Loop {
    size_t count = 0;
    void (*call)(void*, size_t) = nullptr;
    void* context = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<size_t> ended{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable allEnded;
    std::exception_ptr error;  // the first, under mutex

    // Takes indices until none is left. The body is touched only for an index below count, so a worker
    // that starts after the loop is over (the caller has returned) does nothing.
    void Take() {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    call(context, i);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!error) error = std::current_exception();
                    failed = true;
                }
            }
            if (ended.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard lock(mutex);
                allEnded.notify_all();
            }
        }
    }
};

}  // namespace

void JobRunner::RunLoop(size_t count, unsigned most, LoopCall call, void* context) {
    if (count == 0) return;
    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->call = call;
    loop->context = context;
    const size_t helpers =
        std::min<size_t>({count, size_t(std::max(most, 1u)), size_t(ComputeWorkers()) + 1}) - 1;
    std::vector<std::shared_ptr<job_detail::Core>> posted;
    posted.reserve(helpers);
    for (size_t h = 0; h < helpers; ++h) {
        auto take = [loop] { loop->Take(); };
        auto core = std::make_shared<job_detail::FunctionCore<void, decltype(take)>>(std::move(take));
        Enqueue(JobLane::Compute, core);
        posted.push_back(std::move(core));
    }
    loop->Take();
    {
        std::unique_lock lock(loop->mutex);
        loop->allEnded.wait(lock, [&] { return loop->ended.load(std::memory_order_acquire) == count; });
    }
    // Helpers still queued have nothing left to take: they need not start.
    for (auto& core : posted) core->Cancel();
    if (loop->error) std::rethrow_exception(loop->error);
}

// --- The shared runner ------------------------------------------------------------------------------------

namespace {

std::mutex g_sharedMutex;
std::unique_ptr<JobRunner> g_shared;

}  // namespace

void JobRunner::Start(const Options& options) {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) g_shared = std::make_unique<JobRunner>(options);
}

void JobRunner::Stop() {
    std::lock_guard lock(g_sharedMutex);
    // Also when none was made yet: a later use finds it shut down rather than making a new one.
    if (!g_shared) g_shared = std::make_unique<JobRunner>();
    g_shared->Shutdown();
}

JobRunner& JobRunner::Shared() {
    std::lock_guard lock(g_sharedMutex);
    // A program that did not start it (benchmarks, tests): made now, shut down by g_shared's destruction.
    if (!g_shared) g_shared = std::make_unique<JobRunner>();
    return *g_shared;
}
