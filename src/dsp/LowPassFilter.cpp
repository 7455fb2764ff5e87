#include "dsp/LowPassFilter.h"

#include <cmath>

LowPassFilter::LowPassFilter(float samplingRate, float cutoffFrequency, float q)
    : _samplingRate(samplingRate), _cutoffFrequency(cutoffFrequency), _q(q) {
    const float w = _cutoffFrequency * 6.2831855f / _samplingRate;
    const float s = std::sin(w);
    const float c = std::cos(w);
    const float alpha = s / (2.f * _q);
    const float a0 = 1.f + alpha;
    b0_ = ((1.f - c) / 2.f) / a0;
    b1_ = (1.f - c) / a0;
    b2_ = b0_;
    a1_ = (2.f * c) / a0;
    a2_ = (1.f - alpha) / a0;
}

float LowPassFilter::Filter(float x) {
    const float y = b0_ * x + b1_ * _x1 + b2_ * _x2 + a1_ * _y1 - a2_ * _y2;
    _x2 = _x1;
    _x1 = x;
    _y2 = _y1;
    _y1 = y;
    return y;
}
