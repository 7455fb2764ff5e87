// The user's choices and the fixed audio parameters, read by the recording flow, the screens and the track
// view; the signal processing gets them as ProcessingParams (recording/ProcessingSettings.h).
// The start-up step (Globals) overwrites every field before any other component reads it, so the values
// below are only what the fields hold before that step; the effective defaults are the start-up values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Microphone.h"

struct Settings {
    static inline int micDevice = 0;
    // Capture and clip frequency in Hz.
    static inline int sampleRate = 22050;
    // Length in whole seconds of the microphone's looping capture buffer.
    static inline float clipLength = 30;
    // Target length in seconds of one slice of the original.
    static inline float segmentLength = 1.5f;
    // Width in seconds of the window around segmentLength in which a slice may end.
    static inline float shortClipSearchRange = 1;
    // Shown and edited only by the debug threshold field; no processing step reads it.
    static inline float thresholdFactor = 1;
    static inline bool normalizeVolume = true;
    // True: the record buttons work by click; false: press and hold.
    static inline bool recordClick = false;
    static inline bool showTips = false;
    // The game's own sounds (clicks, stars, the assembled result). On unless the player turned them off;
    // a store from before the choice existed has no key for it and leaves them on.
    static inline bool sounds = true;
    // The first-run guide has been seen ("Guide_Seen"; a store without the key: not seen, and no repair).
    static inline bool guideSeen = false;

    // The microphone service's current list of device names; micDevice indexes it.
    static std::vector<std::string> GetMicDevices();

    // Where GetMicDevices gets its list: the microphone service's devices (tests may put another list
    // here). Empty: no devices.
    static inline std::function<std::vector<std::string>()> micDeviceSource = &Microphone::devices;

    // Sets all ten fields to the start-up values (the effective defaults): mic 0, 22050 Hz, 60 s capture,
    // 1.5 s slices, search range 1, threshold factor 2, no normalising, record by click, tips shown,
    // sounds on.
    static void SetStartupValues();

    // Puts every field back to the record's initial values (tests build scene after scene).
    static void ResetToInitialValues();
};
