// Second-order low-pass section of the common audio-equaliser cookbook (see BiquadSection.h). The five
// coefficients depend only on the three fixed fields, so they are computed once at construction (the same
// values as computing them per sample, up to rounding).
#pragma once

#include "dsp/BiquadSection.h"

class LowPassFilter : public BiquadSection {
  public:
    LowPassFilter(float samplingRate, float cutoffFrequency, float q = 0.707f);
};
