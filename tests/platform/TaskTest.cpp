/*
 * Checks when coroutine tasks owned by a component run within a frame and what ends them.
 * StartTask runs a body up to its first wait at once, and later steps resume in a pass between
 * Update and LateUpdate, or after the renderUI slots for EndOfFrame. A task ends by returning, by
 * being stopped through its handle, or when its owner's object is deactivated or destroyed. The
 * fixture supplies one Runner, and the tasks record their progress in its trace or in locals of
 * the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/Log.h"

namespace {

// A component whose tasks the tests write inline.
class Runner : public Component {
  public:
    std::vector<std::string> trace;
    // Slots for handles. They sit on the component so that a running task can reach its own handle
    // or that of another task through the Runner pointer.
    TaskHandle cor_Main;
    TaskHandle cor_Other;
};

class FrameTasks : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading here means the Runner is awake and active before a test starts its first task.
        rt.Load([&](Scene& s) { runner = s.CreateObject("Runner")->AddComponent<Runner>(); });
    }
    HeadlessRuntime rt{0.1f};
    Runner* runner = nullptr;
};

}  // namespace

TEST_F(FrameTasks, RunToTheirFirstWaitAtOnceAndResumeAfterTheUpdates) {
    struct Ticker : Component {
        std::vector<std::string>* trace;
        void Update() override { trace->push_back("update"); }
        void LateUpdate() override { trace->push_back("late"); }
    };
    auto* ticker = runner->gameObject()->AddComponent<Ticker>();
    // Must be set before the first Step, because both hooks of Ticker follow the pointer without a
    // check.
    ticker->trace = &runner->trace;
    // What the body needs is passed as arguments, not captured. Parameters are copied into the
    // coroutine frame, whereas captures would live in the temporary lambda, which is gone once
    // this statement ends, before the task resumes.
    runner->cor_Main = runner->StartTask([](Runner* r) -> Task {
        r->trace.push_back("step 1");
        co_await NextFrame{};
        r->trace.push_back("step 2");
    }(runner));
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"step 1"}));
    rt.Step();
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"step 1", "update", "step 2", "late"}));
    EXPECT_FALSE(runner->cor_Main.IsRunning());
    // The handle stays set until code clears it.
    EXPECT_TRUE(runner->cor_Main);
    runner->cor_Main = nullptr;
    EXPECT_FALSE(runner->cor_Main);
}

TEST_F(FrameTasks, ResumeInStartOrder) {
    for (const char* name : {"a", "b", "c"}) {
        // The name is taken as a std::string by value, so each task keeps its own copy across its
        // waits.
        runner->StartTask([](Runner* r, std::string n) -> Task {
            for (;;) {
                co_await NextFrame{};
                r->trace.push_back(n);
            }
        }(runner, name));
    }
    rt.Step(2);
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(FrameTasks, GameTimeWaitEndsInTheFirstFrameWhoseTimeReachesItsDueTime) {
    // Frames of 0.1 s: started at t = 0, a wait of 0.3 s ends in the frame whose clock reads 0.3.
    double resumedAt = -1;
    // The time stays at -1 until the task resumes. After two frames the clock reads 0.2, so the
    // wait must still be pending.
    runner->StartTask([](double* at) -> Task {
        co_await Seconds{0.3f};
        *at = Scene::Current()->clock.time;
    }(&resumedAt));
    rt.Step(2);
    EXPECT_LT(resumedAt, 0);
    rt.Step();
    EXPECT_NEAR(resumedAt, 0.3, 1e-6);
}

TEST_F(FrameTasks, GameTimeWaitFollowsTheTimeScaleAndRealTimeWaitIgnoresIt) {
    // At half speed a 0.1 s frame adds 0.05 s of game time. The 0.3 s wait then takes 6 frames in
    // game time and 3 in real time.
    Time::SetTimeScale(0.5f);
    int gameDone = -1, realDone = -1;
    int frame = 0;
    runner->StartTask([](int* done, int* f) -> Task {
        co_await Seconds{0.3f};
        *done = *f;
    }(&gameDone, &frame));
    runner->StartTask([](int* done, int* f) -> Task {
        co_await RealSeconds{0.3f};
        *done = *f;
    }(&realDone, &frame));
    // The counter is raised before Step, so a task that resumes stores the number of the frame it
    // resumes in.
    for (frame = 1; frame <= 8; ++frame) rt.Step();
    EXPECT_EQ(realDone, 3);
    EXPECT_EQ(gameDone, 6);
}

TEST_F(FrameTasks, UntilWaitsForItsCondition) {
    bool open = false, passed = false;
    runner->StartTask([](bool* o, bool* p) -> Task {
        // This inner capture is fine: the Until object is kept in the coroutine frame for as long
        // as the task is suspended on it.
        co_await Until{[o] { return *o; }};
        *p = true;
    }(&open, &passed));
    rt.Step(3);
    EXPECT_FALSE(passed);
    open = true;
    rt.Step();
    EXPECT_TRUE(passed);
}

TEST_F(FrameTasks, EndOfFrameWaitResumesAfterRenderingInTheSameFrame) {
    // These two slots mark the points around the end-of-frame resume: it comes after renderUI and
    // before present.
    rt.scene().slots.renderUI.push_back([&] { runner->trace.push_back("render"); });
    rt.scene().slots.present.push_back([&] { runner->trace.push_back("present"); });
    runner->StartTask([](Runner* r) -> Task {
        co_await NextFrame{};
        r->trace.push_back("task");
        co_await EndOfFrame{};
        r->trace.push_back("end of frame");
    }(runner));
    rt.Step();
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"task", "render", "end of frame", "present"}));
}

TEST_F(FrameTasks, AStoppedTaskNeverResumes) {
    int steps = 0;
    runner->cor_Main = runner->StartTask([](int* s) -> Task {
        for (;;) {
            ++*s;
            co_await NextFrame{};
        }
    }(&steps));
    rt.Step(2);
    // One step ran inside StartTask and one in each of the two frames.
    EXPECT_EQ(steps, 3);
    runner->StopTask(runner->cor_Main);
    rt.Step(3);
    EXPECT_EQ(steps, 3);
    // Stopping ends the task but does not empty the handle, so a set handle does not prove that a
    // task is running. IsRunning does.
    EXPECT_TRUE(runner->cor_Main);
    EXPECT_FALSE(runner->cor_Main.IsRunning());
}

TEST_F(FrameTasks, ATaskStoppedFromInsideAnotherTaskNeverResumes) {
    int victimSteps = 0;
    runner->cor_Other = runner->StartTask([](int* s) -> Task {
        for (;;) {
            co_await NextFrame{};
            ++*s;
        }
    }(&victimSteps));
    // Started later, so it runs after the victim in each pass; it stops it in the second frame.
    runner->cor_Main = runner->StartTask([](Runner* r) -> Task {
        co_await NextFrame{};
        co_await NextFrame{};
        r->cor_Other.Stop();
    }(runner));
    rt.Step(5);
    // The victim counts in frames 1 and 2 and is stopped later in frame 2. The stopping task then
    // returns, so no task is left in the scene.
    EXPECT_EQ(victimSteps, 2);
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);
}

TEST_F(FrameTasks, ATaskThatStopsItselfFinishesItsStep) {
    std::vector<int> seen;
    runner->cor_Main = runner->StartTask([](Runner* r, std::vector<int>* s) -> Task {
        // This wait is needed: the body first runs inside StartTask, before the returned handle is
        // stored in cor_Main. From the next frame on, the slot holds the task's own handle.
        co_await NextFrame{};
        r->cor_Main.Stop();
        // Stop does not cut off the step in progress. The code runs on to the next wait, and the
        // task is not resumed from there.
        s->push_back(1);
        co_await NextFrame{};
        s->push_back(2);
    }(runner, &seen));
    rt.Step(3);
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(FrameTasks, ATaskStartedInsideATaskRunsAtOnceAndIsResumedFromTheNextPass) {
    runner->StartTask([](Runner* r) -> Task {
        co_await NextFrame{};
        r->trace.push_back("outer before");
        r->cor_Other = r->StartTask([](Runner* r2) -> Task {
            r2->trace.push_back("inner 1");
            // The condition is true from the start, and still the task suspends here and is not
            // resumed in the pass that started it, so "inner 2" appears one frame later.
            co_await Until{[] { return true; }};
            r2->trace.push_back("inner 2");
        }(r));
        r->trace.push_back("outer after");
    }(runner));
    rt.Step();
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"outer before", "inner 1", "outer after"}));
    rt.Step();
    EXPECT_EQ(runner->trace.back(), "inner 2");
}

TEST_F(FrameTasks, DeactivatingTheObjectEndsItsTasksAfterTheCurrentStep) {
    std::vector<int> seen;
    runner->StartTask([](Runner* r, std::vector<int>* s) -> Task {
        co_await NextFrame{};
        r->gameObject()->SetActive(false);
        s->push_back(1);
        co_await NextFrame{};
        s->push_back(2);
    }(runner, &seen));
    rt.Step(3);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    // Activating the object again does not revive tasks that ended with its deactivation; they
    // would have to be started anew.
    runner->gameObject()->SetActive(true);
    rt.Step(2);
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(FrameTasks, DestroyingTheOwnerEndsItsTasks) {
    int steps = 0;
    runner->StartTask([](Runner* r, int* s) -> Task {
        co_await NextFrame{};
        // Destruction waits for the end of the frame, so the rest of this step still runs and
        // steps reaches 1. The second wait never ends.
        Destroy(r->gameObject());
        ++*s;
        co_await NextFrame{};
        ++*s;
    }(runner, &steps));
    rt.Step(3);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(rt.scene().Find("Runner"), nullptr);
}

TEST_F(FrameTasks, DoNotStartOnAnInactiveObject) {
    LogCapture log;
    runner->gameObject()->SetActive(false);
    bool ran = false;
    TaskHandle h = runner->StartTask([](bool* r) -> Task {
        *r = true;
        // Makes the lambda a coroutine although it has no wait.
        co_return;
    }(&ran));
    EXPECT_FALSE(ran);
    // A refused start still returns a set handle; the refusal shows in IsRunning and in the single
    // logged error.
    EXPECT_TRUE(h);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(FrameTasks, RestartStopsTheTaskHeldInTheSlot) {
    int first = 0, second = 0;
    auto counter = [](int* n) -> Task {
        for (;;) {
            co_await NextFrame{};
            ++*n;
        }
    };
    // The slot is still empty here, so this call just starts the counter and stores its handle.
    // The second call finds that handle and stops the first counter, which ran for one frame.
    runner->RestartTask(runner->cor_Main, counter(&first));
    rt.Step();
    runner->RestartTask(runner->cor_Main, counter(&second));
    rt.Step(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(rt.scene().RunningTaskCount(), 1u);
}
