// The audio player, a scene component: it plays one clip at a volume from a sample position. Any number
// may play at once; they are mixed into the one output device. Without a device a player still advances
// on the audio clock and ends on time, so nothing that waits for the end of a playback hangs.
//
// Play takes a copy of the clip's samples: edits to the clip reach the next Play, not the one playing.
// While it plays, the position follows what the device has been given (within one device buffer).
// When the clip has played to its end, isPlaying turns false and the position goes back to 0.
//
// Disabling or destroying the player stops it. Main thread only.
#pragma once

#include <cstdint>

#include "platform/AudioClip.h"
#include "platform/Scene.h"

class AudioSource : public Component {
  public:
    ~AudioSource() override;

    const AudioClipPtr& clip() const { return clip_; }
    // Another clip stops the playback.
    void SetClip(AudioClipPtr clip);

    float volume() const { return volume_; }
    // Clamped to 0…1; takes effect at once while playing.
    void SetVolume(float volume);

    // Position in sample frames of the clip: while playing, what has been played; stopped, where the next
    // Play starts (0 unless set).
    int timeSamples() const;
    // Seeks while playing; stopped, sets where the next Play starts. Clamped to the clip.
    void SetTimeSamples(int samples);
    // The same in seconds.
    float time() const;
    void SetTime(float seconds);

    bool isPlaying() const;
    // Plays the clip from the start position (then the start position goes back to 0). Playing again
    // restarts. Without a clip: a warning line and nothing plays.
    void Play();
    void Stop();

    // Kept for the callers that set it; this player makes no spatial sound.
    float spatialBlend = 0;

    void OnDisable() override { Stop(); }
    void OnDestroy() override;

  private:
    int Voice() const;
    void ReleaseVoice();

    AudioClipPtr clip_;
    float volume_ = 1;
    int startSample_ = 0;
    mutable int voice_ = -1;
    mutable uint64_t generation_ = 0;
};
