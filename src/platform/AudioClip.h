// Audio clips as data: a name, a length in sample frames, channels, frequency and a streamed flag, with
// reads and writes of samples at an offset that can wrap round the end (a looping capture writes round and
// round). Samples of several channels are interleaved.
//
// The samples live in a storage object. The plain storage is a vector used from the main thread; the
// microphone service puts device-written storage behind the same interface (its reads are safe while the
// device thread writes).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AudioClipStorage {
  public:
    virtual ~AudioClipStorage() = default;
    // Number of floats held (frames × channels).
    virtual size_t Size() const = 0;
    // Copy n floats starting at index `at`; the caller keeps at + n within Size().
    virtual void Read(size_t at, float* out, size_t n) const = 0;
    virtual void Write(size_t at, const float* in, size_t n) = 0;
    // All the floats in place when they are one block in memory that only Write changes; else empty.
    virtual std::span<const float> Contiguous() const { return {}; }
};

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
  public:
    // A clip of `lengthSamples` frames of silence. A length below 1 or a channel count or frequency below 1
    // gives an error log line and no clip.
    static AudioClipPtr Create(std::string name, int lengthSamples, int channels, int frequency,
                               bool stream = false);
    // A mono clip holding a copy of the samples (at least one sample; an empty buffer gives a clip of one
    // silent sample and an error line, as the engine never makes a zero-length clip).
    static AudioClipPtr FromSamples(std::string name, std::span<const float> samples, int frequency);
    // The same, taking over the buffer instead of copying it (a long recording's clip need not be a copy).
    static AudioClipPtr FromSamples(std::string name, std::vector<float>&& samples, int frequency);
    // A clip over storage made elsewhere (the capture device's).
    static AudioClipPtr WithStorage(std::string name, int channels, int frequency, bool stream,
                                    std::shared_ptr<AudioClipStorage> storage);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Length in sample frames.
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    bool stream() const { return stream_; }
    // Length in seconds.
    float length() const { return frequency_ > 0 ? float(samples_) / float(frequency_) : 0.f; }

    // Reads out.size() floats starting at frame `offsetSamples`. With wrap, reading continues at the start
    // when it passes the end (round and round); without, a read past the end fails. A negative offset or an
    // out.size() that is not a whole number of frames fails. Failures write an error line and return false.
    bool GetData(std::span<float> out, int offsetSamples, bool wrap = true) const;
    // Writes the floats starting at frame `offsetSamples`, with the same rules as GetData.
    bool SetData(std::span<const float> data, int offsetSamples, bool wrap = true);
    // All the samples, interleaved.
    std::vector<float> GetAll() const;
    // The same in place, without a copy, for a clip made from samples or by Create (empty for a device's
    // storage). Valid while the clip lives and nothing writes to it.
    std::span<const float> View() const { return storage_->Contiguous(); }

    AudioClipStorage& storage() const { return *storage_; }

    AudioClip(std::string name, int samples, int channels, int frequency, bool stream,
              std::shared_ptr<AudioClipStorage> storage);

  private:
    bool CheckRange(size_t count, int offsetSamples, bool wrap, const char* what) const;

    std::string name_;
    int samples_;
    int channels_;
    int frequency_;
    bool stream_;
    std::shared_ptr<AudioClipStorage> storage_;
};
