/*
 * Derives the low-pass coefficients from the fields the base constructor sets, each already
 * divided by a0.
 */
#include "dsp/LowPassFilter.h"

#include <cmath>

LowPassFilter::LowPassFilter(float samplingRate, float cutoffFrequency, float q)
    : BiquadSection(samplingRate, cutoffFrequency, q) {
    const float w = _cutoffFrequency * 6.2831855f / _samplingRate;
    const float s = std::sin(w);
    const float c = std::cos(w);
    const float alpha = s / (2.f * _q);
    const float a0 = 1.f + alpha;
    b0_ = ((1.f - c) / 2.f) / a0;
    b1_ = (1.f - c) / a0;
    b2_ = b0_;
    // Sign opposite to the cookbook's a1, -2 cos(w); a2_ keeps the cookbook's sign.
    a1_ = (2.f * c) / a0;
    a2_ = (1.f - alpha) / a0;
}
