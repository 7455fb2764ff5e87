#include "platform/CaptureBuffer.h"

#include <algorithm>

CaptureBuffer::CaptureBuffer(size_t frames, bool loop) : CaptureBuffer(frames, loop, frames) {}

CaptureBuffer::CaptureBuffer(size_t frames, bool loop, size_t hold)
    : frames_(std::max<size_t>(frames, 1)),
      loop_(loop),
      held_(loop ? std::clamp<size_t>(hold, 1, frames_) : frames_),
      data_(std::make_unique<std::atomic<float>[]>(held_)) {
    for (size_t i = 0; i < held_; ++i) data_[i].store(0.f, std::memory_order_relaxed);
}

template <typename F>
void CaptureBuffer::ForEachRun(uint64_t total, size_t at, size_t n, F&& f) const {
    // Position p holds the sample written last there: in the current lap (p below the write position) or
    // in the lap before. Without loop, position p holds sample p.
    const uint64_t position = loop_ ? total % frames_ : std::min<uint64_t>(total, frames_);
    const uint64_t lapStart = loop_ ? total - position : 0;
    const uint64_t oldest = total > held_ ? total - held_ : 0;  // the oldest sample still kept
    size_t done = 0;
    while (done < n) {
        const uint64_t p = at + done;
        // The positions up to the write position, or from it to the end: numbered in one lap.
        const uint64_t runEnd = p < position ? position : frames_;
        const uint64_t run = std::min<uint64_t>(n - done, runEnd - p);
        const bool written = p < position || (loop_ && lapStart >= frames_);
        if (!written) {
            f(done, 0, size_t(run), false);
        } else {
            const uint64_t s = p < position ? lapStart + p : lapStart - frames_ + p;
            // The part older than the hold is silence; the rest is kept.
            const uint64_t lost = s < oldest ? std::min<uint64_t>(run, oldest - s) : 0;
            if (lost > 0) f(done, s, size_t(lost), false);
            if (run > lost) f(done + size_t(lost), s + lost, size_t(run - lost), true);
        }
        done += size_t(run);
    }
}

void CaptureBuffer::Read(size_t at, float* out, size_t n) const {
    CatchUp();
    if (held_ == frames_) {
        for (size_t i = 0; i < n; ++i) out[i] = data_[at + i].load(std::memory_order_relaxed);
        return;
    }
    ForEachRun(TotalWritten(), at, n, [&](size_t offset, uint64_t s, size_t run, bool held) {
        if (!held) {
            std::fill_n(out + offset, run, 0.f);
            return;
        }
        for (size_t i = 0; i < run; ++i)
            out[offset + i] = data_[size_t((s + i) % held_)].load(std::memory_order_relaxed);
    });
}

void CaptureBuffer::Write(size_t at, const float* in, size_t n) {
    if (held_ == frames_) {
        for (size_t i = 0; i < n; ++i) data_[at + i].store(in ? in[i] : 0.f, std::memory_order_relaxed);
        return;
    }
    // Only the samples still kept can change.
    ForEachRun(TotalWritten(), at, n, [&](size_t offset, uint64_t s, size_t run, bool held) {
        if (held) StoreAt(s, in ? in + offset : nullptr, run);
    });
}

void CaptureBuffer::StoreAt(uint64_t s, const float* in, size_t n) {
    size_t at = size_t(s % held_);
    for (size_t i = 0; i < n; ++i) {
        data_[at].store(in ? in[i] : 0.f, std::memory_order_relaxed);
        if (++at == held_) at = 0;
    }
}

size_t CaptureBuffer::Append(const float* in, size_t n) {
    // Only this thread stores total_, so a relaxed load of it is exact.
    const uint64_t total = total_.load(std::memory_order_relaxed);
    if (!loop_) n = size_t(std::min<uint64_t>(n, total >= frames_ ? 0 : frames_ - total));
    if (held_ == frames_) {
        size_t done = 0;
        size_t pos = size_t(total % frames_);
        while (done < n) {
            const size_t chunk = std::min(n - done, frames_ - pos);
            for (size_t i = 0; i < chunk; ++i)
                data_[pos + i].store(in ? in[done + i] : 0.f, std::memory_order_relaxed);
            done += chunk;
            pos = 0;
        }
    } else {
        StoreAt(total, in, n);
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
    const uint64_t total = TotalWritten();
    const size_t position = loop_ ? size_t(total % frames_) : size_t(std::min<uint64_t>(total, frames_));
    const size_t n = std::min(out.size(), frames_);
    if (held_ == frames_) {
        for (size_t i = 0; i < n; ++i) out[i] = data_[i].load(std::memory_order_relaxed);
        return position;
    }
    ForEachRun(total, 0, n, [&](size_t offset, uint64_t s, size_t run, bool held) {
        if (!held) {
            std::fill_n(out.data() + offset, run, 0.f);
            return;
        }
        for (size_t i = 0; i < run; ++i)
            out[offset + i] = data_[size_t((s + i) % held_)].load(std::memory_order_relaxed);
    });
    return position;
}
