// Frame tasks: C++20 coroutines that run across frames.
//
// A task is a coroutine returning `Task`, started by a component (Component::StartTask). Starting a task
// runs it at once up to its first wait. It then sleeps until its wait is over:
//   co_await NextFrame{};          the next frame's task pass
//   co_await Seconds{0.3f};        the first task pass whose scaled game time reaches now + 0.3 s
//   co_await RealSeconds{0.3f};    the same on the real clock (ignores the time scale)
//   co_await Until{[&] { ... }};   the first task pass in which the condition holds (checked once a pass)
//   co_await EndOfFrame{};         the end-of-frame pass of this frame, after rendering
//
// Order: tasks resume once per frame, after the per-frame updates, in the order they were started. A task
// started during a pass is not resumed again in that pass. A stopped task never resumes; a task stopped
// while it runs (by itself or by a task it started) finishes the step it is in first. A component's
// tasks end when it is destroyed or its object is deactivated.
//
// `TaskHandle` is what the game's `cor_` fields hold: a plain value that stays set after its task ends or
// is stopped, until code clears it; IsRunning() tells whether the task still runs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Coroutine.h"

class Component;
class Scene;
struct TaskState;

class Task {
  public:
    struct promise_type {
        TaskState* state = nullptr;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    Handle handle_;
};

enum class TaskWait : uint8_t { None, NextFrame, GameTime, RealTime, Until, EndOfFrame };

// The scheduler's record of one task; reached through TaskHandle.
struct TaskState {
    Task::Handle coroutine;
    Component* owner = nullptr;
    Scene* scene = nullptr;
    TaskWait wait = TaskWait::None;
    double due = 0;      // GameTime / RealTime waits
    uint64_t frame = 0;  // frame in which the task went to sleep
    std::function<bool()> until;
    bool running = true;     // false once finished or stopped
    bool executing = false;  // inside resume() right now
};

class TaskHandle {
  public:
    TaskHandle() = default;
    TaskHandle(std::nullptr_t) {}
    explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

    // Set: holds a task, running or not.
    explicit operator bool() const { return state_ != nullptr; }
    bool operator==(std::nullptr_t) const { return state_ == nullptr; }
    bool IsRunning() const { return state_ && state_->running; }
    // Stops the task (it never resumes); the handle stays set.
    void Stop() const;
    void Reset() { state_.reset(); }

  private:
    std::shared_ptr<TaskState> state_;
};

// Awaitables. Each one records its wait in the task's state and suspends; the scheduler decides when the
// wait is over.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct RealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct Until {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};
