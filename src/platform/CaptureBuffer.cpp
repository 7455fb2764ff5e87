/*
 * The running count of samples is the only write state: Append stores from the count modulo the
 * size, then publishes the higher count, and Position derives the index from it. Write changes
 * samples but not the count.
 */
#include "platform/CaptureBuffer.h"

#include <algorithm>

CaptureBuffer::CaptureBuffer(size_t frames, bool loop)
    : frames_(std::max<size_t>(frames, 1)),
      loop_(loop),
      data_(std::make_unique<std::atomic<float>[]>(frames_)) {
    for (size_t i = 0; i < frames_; ++i) data_[i].store(0.f, std::memory_order_relaxed);
}

void CaptureBuffer::Read(size_t at, float* out, size_t n) const {
    CatchUp();
    for (size_t i = 0; i < n; ++i) out[i] = data_[at + i].load(std::memory_order_relaxed);
}

void CaptureBuffer::Write(size_t at, const float* in, size_t n) {
    Store(at, in, n);
}

void CaptureBuffer::Store(size_t at, const float* in, size_t n) {
    for (size_t i = 0; i < n; ++i) data_[at + i].store(in ? in[i] : 0.f, std::memory_order_relaxed);
}

size_t CaptureBuffer::Append(const float* in, size_t n) {
    // Only this thread stores total_, so a relaxed load of it is exact.
    const uint64_t total = total_.load(std::memory_order_relaxed);
    // Without loop only the free room is taken: 990 of 1000 written and 20 offered gives 10.
    if (!loop_) n = size_t(std::min<uint64_t>(n, total >= frames_ ? 0 : frames_ - total));
    size_t done = 0;
    size_t pos = size_t(total % frames_);
    while (done < n) {
        // Splits at the end of the buffer: size 8, count 6 and 5 samples store 2 at index 6, then
        // 3 at index 0.
        size_t chunk = std::min(n - done, frames_ - pos);
        Store(pos, in ? in + done : nullptr, chunk);
        done += chunk;
        pos = 0;
    }
    total_.store(total + n, std::memory_order_release);
    return n;
}

size_t CaptureBuffer::AppendSilence(size_t n) {
    return Append(nullptr, n);
}

size_t CaptureBuffer::Position() const {
    uint64_t total = TotalWritten();
    // A full buffer gives its size here, where the modulo would give 0.
    if (!loop_) return size_t(std::min<uint64_t>(total, frames_));
    return size_t(total % frames_);
}

size_t CaptureBuffer::Snapshot(std::span<float> out) const {
    CatchUp();
    const size_t position = Position();
    const size_t n = std::min(out.size(), frames_);
    for (size_t i = 0; i < n; ++i) out[i] = data_[i].load(std::memory_order_relaxed);
    return position;
}
