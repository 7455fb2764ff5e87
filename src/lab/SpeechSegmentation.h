// Energy-threshold speech segmentation of a whole clip, and the scene component that logs the segments of
// the clip on its object's audio player at start-up.
//
// The window and the step are fractions of the whole clip (2.5 % and 1 % by default), not times. A clip
// too short for a step of at least one sample (under 100 samples with the defaults), or for one whole
// window, has no frames and gives no segments.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "platform/Scene.h"

class SpeechSegmentation : public Component {
  public:
    // (start, end) sample indices of the stretches whose frame energy is above the mean energy times
    // `energyThreshold`; a stretch still open at the last frame ends at the clip's length.
    static std::vector<std::pair<int, int>> EnergyThresholdSegmentation(std::span<const float> audio,
                                                                        float windowSize = 0.025f,
                                                                        float stepSize = 0.01f,
                                                                        float energyThreshold = 0.15f);

    // Segments every sample value of the clip (all channels interleaved, as the clip holds them) and
    // logs "Speech segment: (start, end)" for each.
    void Start() override;
};
