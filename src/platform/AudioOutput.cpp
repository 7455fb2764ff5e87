/*
 * A voice's number is its index in a vector, so slots are reused but never erased. A position
 * moves in one of two ways: Mix adds samples and steps it, or AdvanceByClock works it out from an
 * anchor (clockStart, clockStartPosition) that Play and SetClockDriven set. Both merely flag a
 * voice that ends; its buffer is let go in the next Status, or when the voice is played again or
 * destroyed. One backend serves the whole process, and its generation number tells holders of
 * voice numbers when it has been replaced.
 */
#include "platform/AudioOutput.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioClock.h"

// A negative, too large or freed number gives null, which callers treat as nothing to do. The
// pointer holds only until CreateVoice grows the vector.
AudioMixer::Voice* AudioMixer::Get(int voice) {
    if (voice < 0 || voice >= int(voices_.size()) || !voices_[size_t(voice)].used) return nullptr;
    return &voices_[size_t(voice)];
}

int AudioMixer::CreateVoice() {
    // The lowest free slot goes first, so a destroyed voice's number comes back for a new one: its
    // former owner must forget it.
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].used) {
            voices_[i] = Voice{};
            voices_[i].used = true;
            return int(i);
        }
    voices_.push_back(Voice{});
    voices_.back().used = true;
    return int(voices_.size() - 1);
}

void AudioMixer::DestroyVoice(int voice) {
    if (Voice* v = Get(voice)) *v = Voice{};
}

void AudioMixer::Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame, float volume,
                      double now) {
    Voice* v = Get(voice);
    if (!v) return;
    v->keep = std::move(buffer);
    // Refreshed together with `keep`, whose old buffer may just have been freed.
    v->buffer = v->keep.get();
    v->position = std::max(0.0, startFrame);
    v->volume = volume;
    v->clockStart = now;
    v->clockStartPosition = v->position;
    // A null buffer or a start at the end leaves the voice silent: with 100 frames, 99 plays and
    // 100 does not.
    v->playing = v->buffer && v->position < double(v->buffer->frames());
}

void AudioMixer::Stop(int voice) {
    if (Voice* v = Get(voice)) {
        v->playing = false;
        v->position = 0;
    }
}

void AudioMixer::SetVolume(int voice, float volume) {
    if (Voice* v = Get(voice)) v->volume = volume;
}

void AudioMixer::AdvanceByClock(Voice& v, double now) {
    if (!v.playing || !v.buffer) return;
    // Worked out from the anchor instead of added up, so rounding does not build up and a repeated
    // call changes nothing. At 22050 Hz, started at 11025, half a second later it is 22050. The
    // max keeps a time before the anchor from moving the position back.
    v.position = v.clockStartPosition + std::max(0.0, now - v.clockStart) * double(v.buffer->frequency);
    if (v.position >= double(v.buffer->frames())) {
        v.playing = false;
        v.position = 0;
    }
}

VoiceStatus AudioMixer::Status(int voice, double now) {
    Voice* v = Get(voice);
    if (!v) return {};
    if (clockDriven_) AdvanceByClock(*v, now);
    if (!v->playing && v->keep) {
        // Cleared before `keep`, so the raw pointer never outlives its buffer. A stopped voice
        // therefore needs a new Play.
        v->buffer = nullptr;
        v->keep.reset();
    }
    return {v->playing, v->playing ? v->position : 0.0};
}

void AudioMixer::SetClockDriven(bool clockDriven, double now) {
    if (clockDriven == clockDriven_) return;
    for (auto& v : voices_) {
        if (!v.used) continue;
        // Tests the old mode: clock positions are brought up to now first, while Mix has already
        // left device positions current.
        if (clockDriven_) AdvanceByClock(v, now);
        // The new anchor makes the clock go on from the frame the device reached, not from the
        // time of Play.
        v.clockStart = now;
        v.clockStartPosition = v.position;
    }
    clockDriven_ = clockDriven;
}

void AudioMixer::Mix(float* out, int frames, int rate) {
    std::fill(out, out + frames, 0.f);
    for (auto& v : voices_) {
        if (!v.used || !v.playing || !v.buffer) continue;
        const PlayBuffer& b = *v.buffer;
        const int total = b.frames();
        const int ch = std::max(1, b.channels);
        const float* s = b.samples.data();
        // Channels are averaged to mono: at volume 1, a stereo frame of 0.5 and 0.1 adds 0.3.
        const float gain = v.volume / float(ch);
        // The position must be whole too: a fractional start, or a fraction left from mixing at
        // another rate, needs interpolation.
        if (b.frequency == rate && v.position == std::floor(v.position)) {
            // Same rate: sample for sample, exactly.
            int at = int(v.position);
            // Near the end only the rest is added: 1000 frames, position 900 and 256 wanted gives
            // 100.
            int n = std::min(frames, total - at);
            if (ch == 1) {
                for (int i = 0; i < n; ++i) out[i] += s[at + i] * v.volume;
            } else {
                for (int i = 0; i < n; ++i) {
                    float sum = 0;
                    for (int c = 0; c < ch; ++c) sum += s[size_t(at + i) * size_t(ch) + size_t(c)];
                    out[i] += sum * gain;
                }
            }
            v.position = double(at + n);
        } else {
            // Another rate: linear interpolation between neighbouring frames.
            const double step = double(b.frequency) / double(rate);
            double pos = v.position;
            for (int i = 0; i < frames && pos < double(total); ++i, pos += step) {
                int i0 = int(pos);
                // The last frame has no right neighbour and is blended with itself.
                int i1 = std::min(i0 + 1, total - 1);
                float t = float(pos - double(i0));
                float sum = 0;
                for (int c = 0; c < ch; ++c) {
                    float a = s[size_t(i0) * size_t(ch) + size_t(c)];
                    float b1 = s[size_t(i1) * size_t(ch) + size_t(c)];
                    sum += a + (b1 - a) * t;
                }
                out[i] += sum * gain;
            }
            // The fraction is kept, so the next block continues without a jump.
            v.position = pos;
        }
        if (v.position >= double(total)) v.playing = false;
    }
    // Limits the sum, not each voice: 0.8 and 0.7 together give 1.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

void HeadlessAudioOutput::Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame,
                               float volume) {
    mixer_.Play(voice, std::move(buffer), startFrame, volume, AudioClock::Now());
}

VoiceStatus HeadlessAudioOutput::Status(int voice) {
    return mixer_.Status(voice, AudioClock::Now());
}

namespace {
struct OutputState {
    std::unique_ptr<AudioOutputBackend> backend;
    // Starts at 1, so a player's initial 0 never matches a backend.
    uint64_t generation = 1;
};
OutputState& Output() {
    static OutputState state;
    return state;
}
}  // namespace

namespace AudioOutput {

AudioOutputBackend& backend() {
    auto& s = Output();
    if (!s.backend) s.backend = std::make_unique<HeadlessAudioOutput>();
    return *s.backend;
}

void Install(std::unique_ptr<AudioOutputBackend> backend) {
    auto& s = Output();
    s.backend = backend ? std::move(backend) : std::make_unique<HeadlessAudioOutput>();
    ++s.generation;
}

uint64_t generation() {
    return Output().generation;
}

}  // namespace AudioOutput
