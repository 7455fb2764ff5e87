// The looping buffer a capture device writes into, behind an audio clip (it is the clip's storage).
//
// Threads: one writer at a time (a capture device's callback thread, or the main thread for captures paced
// by the clock) appends samples; any thread reads. No locks: every sample is a relaxed atomic, and the count
// of samples written is published with release after the samples it covers, so a reader that loads the
// count (acquire) and then copies sees every sample before that count. The writer never waits and never
// allocates. A copy can also hold a few samples newer than the count it loaded: they overwrite the oldest
// samples of the loop, just at and after the write position, never the ones before it.
//
// Snapshot() does both steps in that order and returns the position its copy is consistent with.
//
// Held samples. A looping buffer may keep only its newest `hold` samples (hold < frames): it still counts
// positions round its whole length, but the samples written before the newest `hold` read as silence. A
// reader that copies what was written every so often (the recorder, every frame) then needs memory for
// `hold` samples only, however long the loop; a reader that falls further behind than `hold` has lost the
// samples in between.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/AudioClip.h"

class CaptureBuffer final : public AudioClipStorage {
  public:
    // A buffer of `frames` mono samples of silence (frames >= 1). With loop, writing goes round and round;
    // without, it stops when the buffer is full.
    CaptureBuffer(size_t frames, bool loop);
    // A looping buffer of `frames` positions that keeps its newest `hold` samples (1 <= hold; a hold of
    // `frames` or more keeps them all; a buffer without loop always keeps them all).
    CaptureBuffer(size_t frames, bool loop, size_t hold);

    size_t Size() const override { return frames_; }
    // How many of the newest samples are kept (Size() unless a smaller hold was asked).
    size_t Held() const { return held_; }
    void Read(size_t at, float* out, size_t n) const override;
    // Writes from the main thread (a game editing the capture clip); the device may overwrite them.
    void Write(size_t at, const float* in, size_t n) override;

    // Writer side. Appends the samples at the write position and publishes them; returns how many were
    // taken (fewer only when a buffer without loop is full). Real-time safe.
    size_t Append(const float* in, size_t n);
    size_t AppendSilence(size_t n);

    // Reader side, any thread.
    // Samples written since the start (acquire).
    uint64_t TotalWritten() const { return total_.load(std::memory_order_acquire); }
    // The index the next sample goes to: TotalWritten modulo the size with loop; without, it stops at the
    // size when full.
    size_t Position() const;
    bool loop() const { return loop_; }
    // True when a buffer without loop is full (its capture is over).
    bool Full() const { return !loop_ && TotalWritten() >= frames_; }

    // Copies the whole buffer into `out` (out.size() == Size()) and returns the write position the copy is
    // consistent with: every sample before it, back to one loop, is in the copy as written.
    size_t Snapshot(std::span<float> out) const;

    // For captures paced by the clock on the main thread: called at the start of every main-thread read
    // (Read, Snapshot, Position through the microphone) so the samples due by now are in. Main thread only.
    void SetCatchUp(std::function<void()> catchUp) { catchUp_ = std::move(catchUp); }
    void CatchUp() const {
        if (catchUp_) catchUp_();
    }

  private:
    // Stores n samples (or silence) at the positions of the samples written as numbers s .. s + n - 1.
    void StoreAt(uint64_t s, const float* in, size_t n);
    // Visits the positions at .. at + n - 1 as runs of the samples written there last: f(offset, sample
    // number, run length, held) with offset into the visited range; not held: silence now.
    template <typename F>
    void ForEachRun(uint64_t total, size_t at, size_t n, F&& f) const;

    size_t frames_;
    bool loop_;
    size_t held_;
    std::unique_ptr<std::atomic<float>[]> data_;
    // Only the writer stores it; it may be read anywhere.
    std::atomic<uint64_t> total_{0};
    std::function<void()> catchUp_;
};
