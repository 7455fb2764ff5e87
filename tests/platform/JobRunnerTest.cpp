#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "platform/JobRunner.h"
#include "platform/net/CurlHttp.h"
#include "support/Bounded.h"

namespace {

// A gate a job waits at until the test opens it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> wait = opened.get_future().share();
    void Open() { opened.set_value(); }
};

// A runner whose compute lane has `workers` threads; a job that holds the only worker keeps the rest
// queued, which is what most cases below need.
JobRunner::Options Pool(unsigned workers, unsigned blocking = 1) {
    JobRunner::Options o;
    o.computeWorkers = workers;
    o.blockingWorkers = blocking;
    return o;
}

// Submits a job that holds its worker until the gate opens, and waits until it has started.
Job<void> Occupy(JobRunner& runner, Gate& gate, JobLane lane = JobLane::Compute) {
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    Job<void> job = runner.Submit(
        [started, wait = gate.wait] {
            started->set_value();
            wait.wait();
        },
        lane);
    running.wait();
    return job;
}

}  // namespace

TEST(JobRunner, GivesAJobsResultToItsWaiter) {
    JobRunner runner(Pool(2));
    Job<std::unique_ptr<std::string>> job =
        runner.Submit([] { return std::make_unique<std::string>("done"); });
    std::unique_ptr<std::string> result = job.Get();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "done");
    EXPECT_FALSE(job.Valid());
}

TEST(JobRunner, AQueuedJobCancelledNeverRuns) {
    // Cancelled through the handle, or by dropping the handle: both while the job waits behind another.
    for (const bool dropHandle : {false, true}) {
        SCOPED_TRACE(dropHandle ? "handle dropped" : "Cancel");
        JobRunner runner(Pool(1));
        Gate gate;
        Job<void> holder = Occupy(runner, gate);
        std::atomic<bool> ran{false};
        std::atomic<bool> after{false};
        {
            Job<int> queued = runner.Submit([&] {
                ran = true;
                return 1;
            });
            if (!dropHandle) {
                queued.Cancel();
                // Ready at once, though the only worker is still busy.
                EXPECT_TRUE(queued.Ready());
                EXPECT_TRUE(queued.Cancelled());
                EXPECT_THROW(queued.Get(), JobCancelled);
            }
        }
        Job<void> next = runner.Submit([&] { after = true; });
        gate.Open();
        next.Wait();
        EXPECT_TRUE(after) << "a job queued behind the cancelled one runs";
        EXPECT_FALSE(ran);
    }
}

TEST(JobRunner, ACancelledJobLetsGoOfWhatItHolds) {
    JobRunner runner(Pool(1));
    Gate gate;
    Job<void> holder = Occupy(runner, gate);
    auto buffer = std::make_shared<std::vector<float>>(1000);
    std::weak_ptr<std::vector<float>> watch = buffer;
    Job<size_t> queued = runner.Submit([buffer = std::move(buffer)] { return buffer->size(); });
    queued.Cancel();
    EXPECT_TRUE(watch.expired()) << "the cancelled job's capture is freed before a worker gets to it";
    gate.Open();
}

TEST(JobRunner, ARunningJobSeesItsStop) {
    JobRunner runner(Pool(1));
    std::promise<void> started;
    std::future<void> running = started.get_future();
    Job<int> job = runner.Submit([&](const StopToken& stop) {
        started.set_value();
        while (!stop.StopRequested()) std::this_thread::yield();
        return 7;
    });
    running.wait();
    EXPECT_FALSE(job.Ready());
    job.Cancel();
    // It ran: the result is its own, not a cancellation.
    EXPECT_EQ(testenv::ReturnsWithin("a job told to stop", [&] { return job.Get(); }), 7);
}

TEST(JobRunner, ShutdownStopsTheRunningJobsDropsThePendingOnesAndJoins) {
    auto runner = std::make_unique<JobRunner>(Pool(1));
    std::promise<void> started;
    std::future<void> running = started.get_future();
    std::atomic<bool> sawStop{false};
    Job<void> longJob = runner->Submit([&](const StopToken& stop) {
        started.set_value();
        while (!stop.StopRequested()) std::this_thread::yield();
        sawStop = true;
    });
    std::atomic<int> pendingRan{0};
    std::vector<Job<void>> pending;
    for (int i = 0; i < 3; ++i) pending.push_back(runner->Submit([&] { ++pendingRan; }));
    running.wait();

    testenv::ReturnsWithin("JobRunner::Shutdown", [&] {
        runner->Shutdown();
        return 0;
    });
    EXPECT_TRUE(longJob.Ready());
    EXPECT_FALSE(longJob.Cancelled()) << "the running job came to its end";
    EXPECT_TRUE(sawStop);
    for (Job<void>& job : pending) {
        EXPECT_TRUE(job.Cancelled());
        EXPECT_THROW(job.Get(), JobCancelled);
    }
    EXPECT_EQ(pendingRan, 0);

    // Afterwards a job is cancelled at once, and a parallel loop runs on its caller alone.
    Job<int> late = runner->Submit([] { return 1; });
    EXPECT_TRUE(late.Cancelled());
    std::vector<int> seen(20, 0);
    runner->ParallelFor(seen.size(), 4, [&](size_t i) { ++seen[i]; });
    EXPECT_EQ(seen, std::vector<int>(20, 1));
    runner.reset();
}

TEST(JobRunner, AParallelLoopCalledFromInsideAJobFinishes) {
    // With one worker the job holds it, so the loop's helpers can never start: the caller must do all
    // of it. With more, helpers share the work.
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        JobRunner runner(Pool(workers));
        constexpr size_t kCount = 200;
        Job<std::vector<int>> job = runner.Submit([&] {
            std::vector<std::atomic<int>> visits(kCount);
            runner.ParallelFor(kCount, 4, [&](size_t i) { ++visits[i]; });
            std::vector<int> out;
            for (auto& v : visits) out.push_back(v.load());
            return out;
        });
        const std::vector<int> visits =
            testenv::ReturnsWithin("a parallel loop inside a job", [&] { return job.Get(); });
        EXPECT_EQ(visits, std::vector<int>(kCount, 1)) << "every index exactly once";
    }
}

TEST(JobRunner, AParallelLoopReturnsOnlyAfterTheIndicesItsHelpersTook) {
    // Both indices are held at once (each waits for the other to start), so a helper has one; the
    // helper's is slow, and the caller has nothing left to take long before it ends.
    JobRunner runner(Pool(2));
    std::atomic<int> started{0};
    std::atomic<bool> helperEnded{false};
    testenv::ReturnsWithin("a loop of two held indices", [&] {
        const std::thread::id caller = std::this_thread::get_id();
        runner.ParallelFor(2, 2, [&](size_t) {
            ++started;
            while (started.load() < 2) std::this_thread::yield();
            if (std::this_thread::get_id() == caller) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            helperEnded = true;
        });
        return 0;
    });
    EXPECT_TRUE(helperEnded);
}

TEST(JobRunner, AnExceptionThrownInsideReachesTheWaiter) {
    JobRunner runner(Pool(2));
    struct Case {
        const char* what;
        std::function<void(JobRunner&)> run;
    };
    const Case cases[] = {
        {"a job",
         [](JobRunner& r) { r.Submit([]() -> int { throw std::runtime_error("out of luck"); }).Get(); }},
        {"a void job", [](JobRunner& r) { r.Submit([] { throw std::runtime_error("out of luck"); }).Get(); }},
        {"a parallel loop's body",
         [](JobRunner& r) {
             r.ParallelFor(64, 4, [](size_t i) {
                 if (i == 40) throw std::runtime_error("out of luck");
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run(runner);
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "out of luck");
        }
    }
    // The workers are still there after it.
    EXPECT_EQ(runner.Submit([] { return 3; }).Get(), 3);
}

TEST(JobRunner, ABlockingJobDoesNotHoldUpTheComputeLane) {
    // A request that hangs takes the blocking lane's only worker; the processing still runs.
    JobRunner runner(Pool(1, 1));
    Gate gate;
    Job<void> request = Occupy(runner, gate, JobLane::Blocking);
    Job<int> processing = runner.Submit([] { return 5; });
    EXPECT_EQ(
        testenv::ReturnsWithin("a compute job beside a blocked request", [&] { return processing.Get(); }),
        5);
    gate.Open();
}

TEST(JobRunnerDeathTest, AnHttpRequestThatCanNoLongerRunEndsAsAConnectionError) {
    // With the runner shut down (the game is ending) a request is never made: its call must still end,
    // or a frame task waiting for it would wait forever. In a child process: it stops the shared runner.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            JobRunner::Stop();
            CurlHttp::Install();
            HttpRequest request;
            request.url = "https://127.0.0.1:9/";
            std::shared_ptr<HttpCall> call = Http::Post(request);
            const bool ended = call->IsDone() && call->outcome() == HttpOutcome::ConnectionError;
            std::fprintf(stderr, "%s\n", call->errorText().c_str());
            CurlHttp::Shutdown();
            std::exit(ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "not made");
}
