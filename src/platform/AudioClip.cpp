#include "platform/AudioClip.h"

#include <algorithm>

#include "platform/Log.h"

namespace {

class VectorStorage final : public AudioClipStorage {
  public:
    explicit VectorStorage(size_t n) : data_(n, 0.f) {}
    explicit VectorStorage(std::vector<float> data) : data_(std::move(data)) {}
    size_t Size() const override { return data_.size(); }
    void Read(size_t at, float* out, size_t n) const override { std::copy_n(data_.data() + at, n, out); }
    void Write(size_t at, const float* in, size_t n) override { std::copy_n(in, n, data_.data() + at); }
    std::span<const float> Contiguous() const override { return data_; }

  private:
    std::vector<float> data_;
};

}  // namespace

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency, bool stream,
                     std::shared_ptr<AudioClipStorage> storage)
    : name_(std::move(name)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      stream_(stream),
      storage_(std::move(storage)) {}

AudioClipPtr AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                               bool stream) {
    if (lengthSamples < 1 || channels < 1 || frequency < 1) {
        Log::Error("AudioClip.Create: length, channels and frequency must be at least 1 (clip '" + name +
                   "')");
        return nullptr;
    }
    // Both factors are widened before multiplying, since a product such as 2^30 frames times 4
    // channels would overflow an int.
    auto storage = std::make_shared<VectorStorage>(size_t(lengthSamples) * size_t(channels));
    return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency, stream,
                                       std::move(storage));
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::span<const float> samples, int frequency) {
    // The temporary vector selects the overload below, which does the checks for both.
    return FromSamples(std::move(name), std::vector<float>(samples.begin(), samples.end()), frequency);
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float>&& samples, int frequency) {
    if (samples.empty()) {
        Log::Error("AudioClip.FromSamples: no samples for clip '" + name + "', made one silent sample");
        // Create checks the frequency too, so an empty buffer with a frequency of 0 still gives
        // null.
        return Create(std::move(name), 1, 1, frequency);
    }
    if (frequency < 1) {
        Log::Error("AudioClip.FromSamples: frequency must be at least 1 (clip '" + name + "')");
        return nullptr;
    }
    // The length must be read before the move below empties the vector.
    const int length = int(samples.size());
    auto storage = std::make_shared<VectorStorage>(std::move(samples));
    return std::make_shared<AudioClip>(std::move(name), length, 1, frequency, false, std::move(storage));
}

AudioClipPtr AudioClip::WithStorage(std::string name, int channels, int frequency, bool stream,
                                    std::shared_ptr<AudioClipStorage> storage) {
    // The order matters: the null test guards the Size calls, and the channel test keeps the
    // modulo from dividing by zero. Seven floats in two channels are refused because half a frame
    // would be left over.
    if (!storage || channels < 1 || storage->Size() < size_t(channels) ||
        storage->Size() % size_t(channels) != 0) {
        Log::Error("AudioClip.WithStorage: storage does not hold whole frames (clip '" + name + "')");
        return nullptr;
    }
    int frames = int(storage->Size() / size_t(channels));
    return std::make_shared<AudioClip>(std::move(name), frames, channels, frequency, stream,
                                       std::move(storage));
}

bool AudioClip::CheckRange(size_t count, int offsetSamples, bool wrap, const char* what) const {
    const size_t total = storage_->Size();
    // A negative offset has to be caught here, before the cast to size_t turns it into a huge
    // index.
    if (offsetSamples < 0 || count % size_t(channels_) != 0) {
        Log::Error(std::string("AudioClip.") + what + ": bad offset or not whole frames (clip '" + name_ +
                   "')");
        return false;
    }
    size_t start = size_t(offsetSamples) * size_t(channels_);
    // Comparing with total - start avoids an overflowing sum, and testing start first keeps that
    // subtraction from going below zero. With 10 floats and start 8, a count of 4 fails because
    // only 2 remain.
    if (!wrap && (start > total || count > total - start)) {
        Log::Error(std::string("AudioClip.") + what + ": range past the end of clip '" + name_ + "'");
        return false;
    }
    return true;
}

// Walks `count` floats from frame `offsetSamples`, round the end of the storage, calling
// step(storageIndex, doneSoFar, n) for each piece that does not cross the end.
template <class Step>
static void WalkRing(size_t total, size_t start, size_t count, Step step) {
    // The start may lie past the end, so it is reduced first; total must not be zero. With total
    // 10, start 8 and count 15, the pieces are 2 floats at index 8, 10 at index 0 and 3 at index
    // 0.
    size_t pos = start % total;
    for (size_t done = 0; done < count;) {
        size_t n = std::min(count - done, total - pos);
        step(pos, done, n);
        done += n;
        pos = 0;
    }
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples, bool wrap) const {
    if (!CheckRange(out.size(), offsetSamples, wrap, "GetData")) return false;
    WalkRing(storage_->Size(), size_t(offsetSamples) * size_t(channels_), out.size(),
             [&](size_t at, size_t done, size_t n) { storage_->Read(at, out.data() + done, n); });
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples, bool wrap) {
    if (!CheckRange(data.size(), offsetSamples, wrap, "SetData")) return false;
    // Data longer than the clip overwrites its own beginning, so just the last Size() floats
    // remain.
    WalkRing(storage_->Size(), size_t(offsetSamples) * size_t(channels_), data.size(),
             [&](size_t at, size_t done, size_t n) { storage_->Write(at, data.data() + done, n); });
    return true;
}

std::vector<float> AudioClip::GetAll() const {
    std::vector<float> all(storage_->Size());
    storage_->Read(0, all.data(), all.size());
    return all;
}
