/*
 * Connects coroutines to the scheduler's records. Each await_suspend writes what its task waits
 * for into the TaskState its promise points to, then control goes back to whoever resumed the
 * coroutine; nothing here resumes a task. The state pointer and that state's scene must be set
 * before the first resume, since both are read unchecked.
 */
#include "platform/Task.h"

#include "platform/Log.h"
#include "platform/Scene.h"

void Task::promise_type::unhandled_exception() {
    // Game code does not throw; should a task do so anyway, it ends here and the game goes on.
    Log::Error("A frame task ended with an exception");
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        // Ownership moves: were the source to keep the handle, both destructors would destroy one
        // coroutine.
        other.handle_ = {};
    }
    return *this;
}

Task::~Task() {
    // A task that was never started is simply dropped.
    if (handle_) handle_.destroy();
}

void TaskHandle::Stop() const {
    if (state_ && state_->running && state_->scene) state_->scene->StopTask(state_.get());
}

void NextFrame::await_suspend(Task::Handle h) const {
    TaskState& s = *h.promise().state;
    s.wait = TaskWait::NextFrame;
    s.frame = s.scene->clock.frameCount;
}

void Seconds::await_suspend(Task::Handle h) const {
    TaskState& s = *h.promise().state;
    s.wait = TaskWait::GameTime;
    s.frame = s.scene->clock.frameCount;
    // At game time 2.0, Seconds{0.3f} gives a due time of about 2.3.
    s.due = s.scene->clock.time + double(seconds);
}

void RealSeconds::await_suspend(Task::Handle h) const {
    TaskState& s = *h.promise().state;
    s.wait = TaskWait::RealTime;
    s.frame = s.scene->clock.frameCount;
    s.due = s.scene->clock.realtimeSinceStartup + double(seconds);
}

void Until::await_suspend(Task::Handle h) const {
    TaskState& s = *h.promise().state;
    s.wait = TaskWait::Until;
    s.frame = s.scene->clock.frameCount;
    s.until = condition;
}

void EndOfFrame::await_suspend(Task::Handle h) const {
    TaskState& s = *h.promise().state;
    s.wait = TaskWait::EndOfFrame;
    s.frame = s.scene->clock.frameCount;
}
