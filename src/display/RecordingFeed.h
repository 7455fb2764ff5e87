// What the track display reads of the recording flow, as a few functions the recorder binds to its own
// fields when it starts (Spectre::main->recordingFeed). The display needs the capture's write position and
// the frame's copy of the capture buffer for the live drawing, the original's length for the slice points,
// the recording and playing flags and the audio player for the camera's follow tasks, and the recording's
// elapsed time for the camera's drift. An unbound function reads as nothing: position 0, no samples, not
// recording, not playing, no player, time 0.
//
// Main thread only, like everything of the display.
#pragma once

#include <functional>
#include <span>

#include "platform/AudioClip.h"

class AudioSource;

struct RecordingFeed {
    // Recorder.main.micPosition: the capture's write position (a sample index of the looping buffer).
    std::function<int()> micPosition;
    // Recorder.main.recCurrent_SamplesData: this frame's copy of the capture buffer.
    std::function<std::span<const float>()> currentSamples;
    // Recorder.main.clip_Rec: the looping capture clip; nullptr before the microphone starts.
    std::function<AudioClipPtr()> captureClip;
    // Samples of Recorder::main->round().original (the trimmed original, forward); 0 without one.
    std::function<int()> originalLength;
    // Recorder.main.recFlag: a recording (original or solve) is being captured.
    std::function<bool()> recFlag;
    // Recorder.main.isPlayState: the recorder plays a clip.
    std::function<bool()> isPlayState;
    // Recorder.main.aSrc: the audio player (its time and clip); nullptr without one.
    std::function<AudioSource*()> aSrc;
    // Timer.main.currentTime: seconds since the current recording started.
    std::function<float()> currentTime;

    int MicPosition() const { return micPosition ? micPosition() : 0; }
    std::span<const float> CurrentSamples() const {
        return currentSamples ? currentSamples() : std::span<const float>{};
    }
    AudioClipPtr CaptureClip() const { return captureClip ? captureClip() : nullptr; }
    int OriginalLength() const { return originalLength ? originalLength() : 0; }
    bool RecFlag() const { return recFlag && recFlag(); }
    bool IsPlayState() const { return isPlayState && isPlayState(); }
    AudioSource* Player() const { return aSrc ? aSrc() : nullptr; }
    float CurrentTime() const { return currentTime ? currentTime() : 0.f; }
};
