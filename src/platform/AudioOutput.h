// The output side of the audio players: voices (one per player) mixed into the one output device.
//
// A voice plays an immutable copy of a clip taken at Play (later edits of the clip do not reach a voice
// that plays). Its position is in frames of that clip.
//
// AudioMixer holds the voices and does the mixing; it is advanced either by a device (Mix, from the
// device's callback thread, while the device's lock keeps the main thread out) or by the audio clock (no
// device: the position is the time since Play times the clip's rate, so a playback still ends on time).
// The backends wrap it: HeadlessAudioOutput (by the clock; the default) and the SDL output
// (platform/sdl/SdlAudio.h), which falls back to the clock when it has no device or loses it, and takes
// a device again when one appears.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct PlayBuffer {
    std::vector<float> samples;  // interleaved
    int channels = 1;
    int frequency = 22050;
    int frames() const { return channels > 0 ? int(samples.size() / size_t(channels)) : 0; }
};

struct VoiceStatus {
    bool playing = false;
    double position = 0;  // frames of the clip played so far
};

class AudioOutputBackend {
  public:
    virtual ~AudioOutputBackend() = default;
    virtual int CreateVoice() = 0;
    virtual void DestroyVoice(int voice) = 0;
    // Starts the voice at frame `startFrame` of the buffer, replacing what it played.
    virtual void Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame,
                      float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual VoiceStatus Status(int voice) = 0;
    // True when sound goes to a device (false: voices follow the clock).
    virtual bool HasDevice() = 0;
    // True for a backend that plays on devices, so that having none is worth telling the player; the
    // headless one never has a device and answers false.
    virtual bool UsesDevices() { return false; }
};

// Voices and their mixing. Not thread-safe by itself: the device backend calls Mix under the device's lock
// and every other function under the same lock.
class AudioMixer {
  public:
    int CreateVoice();
    void DestroyVoice(int voice);
    void Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame, float volume,
              double now);
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    // Also lets go of the copies of voices that ended (on the calling thread, never the device's).
    VoiceStatus Status(int voice, double now);

    // Device thread: adds every playing voice into `out` (frames mono samples at `rate` Hz, overwritten)
    // and advances them; a voice that reaches its end stops. No allocation, no waiting.
    void Mix(float* out, int frames, int rate);

    // Switches between being advanced by a device and by the clock, keeping every position.
    void SetClockDriven(bool clockDriven, double now);
    bool clockDriven() const { return clockDriven_; }

  private:
    struct Voice {
        bool used = false;
        bool playing = false;
        std::shared_ptr<const PlayBuffer> keep;  // owned here; Mix reads through `buffer` only
        const PlayBuffer* buffer = nullptr;
        double position = 0;
        float volume = 1;
        double clockStart = 0;  // clock time at which `clockStartPosition` was the position
        double clockStartPosition = 0;
    };
    Voice* Get(int voice);
    void AdvanceByClock(Voice& v, double now);

    std::vector<Voice> voices_;
    bool clockDriven_ = true;
};

// No device: every voice follows the audio clock. Main thread.
class HeadlessAudioOutput final : public AudioOutputBackend {
  public:
    int CreateVoice() override { return mixer_.CreateVoice(); }
    void DestroyVoice(int voice) override { mixer_.DestroyVoice(voice); }
    void Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame, float volume) override;
    void Stop(int voice) override { mixer_.Stop(voice); }
    void SetVolume(int voice, float volume) override { mixer_.SetVolume(voice, volume); }
    VoiceStatus Status(int voice) override;
    bool HasDevice() override { return false; }

  private:
    AudioMixer mixer_;
};

namespace AudioOutput {
// The installed backend (a headless one until another is installed). Main thread.
AudioOutputBackend& backend();
// Installs a backend (null: a new headless one). Players notice the change and make new voices.
void Install(std::unique_ptr<AudioOutputBackend> backend);
// Changes with every Install.
uint64_t generation();
}  // namespace AudioOutput
