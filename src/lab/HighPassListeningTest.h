// A listening test of the high-pass filter: at start-up every sample of `aSrc`'s clip goes, first to
// last, through one 500 Hz high-pass section (q = 0.707, 22050 Hz); the result replaces the clip's
// samples and plays.
#pragma once

#include <span>
#include <vector>

#include "platform/Scene.h"

class AudioSource;

class HighPassListeningTest : public Component {
  public:
    Ref<AudioSource> aSrc;

    static std::vector<float> HighPass500(std::span<const float> samples);

    void Start() override;
};
