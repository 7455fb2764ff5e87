// Test-tone generator: at start-up it makes one second of a full-scale 1000 Hz sine ("GeneratedSound",
// 22050 Hz mono) and plays it through the audio player on its object (plain, non-spatial sound).
#pragma once

#include <vector>

#include "platform/AudioClip.h"
#include "platform/Scene.h"

class SoundGenerator : public Component {
  public:
    float frec = 0;  // tone frequency, Hz (set to 1000 at start-up)

    // `length` samples of sin(i / rate * 2 pi * frequency).
    static std::vector<float> Tone(float frequency, int length, int rate);

    void Start() override;
};
