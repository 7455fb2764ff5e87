/*
 * Each player holds at most one voice number, valid only under the generation it was made in. Play
 * alone creates a voice, through Voice(); the other calls reach the backend only with a valid
 * number. startSample_ is the start of the next Play, which uses it up.
 */
#include "platform/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioOutput.h"
#include "platform/Log.h"

AudioSource::~AudioSource() {
    ReleaseVoice();
}

void AudioSource::OnDestroy() {
    ReleaseVoice();
}

int AudioSource::Voice() const {
    if (voice_ < 0 || generation_ != AudioOutput::generation()) {
        // A new backend since the last call: the old voice went with the old one.
        generation_ = AudioOutput::generation();
        voice_ = AudioOutput::backend().CreateVoice();
    }
    return voice_;
}

void AudioSource::ReleaseVoice() {
    // After an Install the same number may belong to another player's voice in the new backend, so
    // it is only forgotten.
    if (voice_ >= 0 && generation_ == AudioOutput::generation()) AudioOutput::backend().DestroyVoice(voice_);
    voice_ = -1;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    // Also resets the start position, which was meant for the old clip.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (voice_ >= 0 && generation_ == AudioOutput::generation())
        AudioOutput::backend().SetVolume(voice_, volume_);
}

bool AudioSource::isPlaying() const {
    if (voice_ < 0 || generation_ != AudioOutput::generation()) return false;
    return AudioOutput::backend().Status(voice_).playing;
}

int AudioSource::timeSamples() const {
    if (voice_ >= 0 && generation_ == AudioOutput::generation()) {
        VoiceStatus s = AudioOutput::backend().Status(voice_);
        if (s.playing) return int(s.position);
    }
    return startSample_;
}

void AudioSource::SetTimeSamples(int samples) {
    // The last frame is the furthest start: 0 to 999 for 1000 frames, and 0 without a clip.
    int limit = clip_ ? std::max(0, clip_->samples() - 1) : 0;
    startSample_ = std::clamp(samples, 0, limit);
    // A seek is a full restart with a fresh copy, so edits to the clip since the last Play are
    // heard from here on.
    if (isPlaying()) Play();
}

float AudioSource::time() const {
    if (!clip_ || clip_->frequency() < 1) return 0;
    return float(timeSamples()) / float(clip_->frequency());
}

void AudioSource::SetTime(float seconds) {
    if (!clip_) return;
    SetTimeSamples(int(std::floor(double(seconds) * clip_->frequency())));
}

void AudioSource::Play() {
    if (!clip_) {
        Log::Warning("AudioSource.Play: no clip on '" + (gameObject() ? gameObject()->name : std::string()) +
                     "'");
        return;
    }
    auto buffer = std::make_shared<PlayBuffer>();
    buffer->samples = clip_->GetAll();
    buffer->channels = clip_->channels();
    buffer->frequency = clip_->frequency();
    const int start = startSample_;
    // Cleared once read, so timeSamples gives 0 after the clip ends.
    startSample_ = 0;
    AudioOutput::backend().Play(Voice(), std::move(buffer), double(start), volume_);
}

void AudioSource::Stop() {
    startSample_ = 0;
    if (voice_ >= 0 && generation_ == AudioOutput::generation()) AudioOutput::backend().Stop(voice_);
}
