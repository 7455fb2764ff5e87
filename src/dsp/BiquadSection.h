// The state and the per-sample step shared by the low-pass and high-pass sections (direct form I of the
// common audio-equaliser cookbook). One object filters one stream: it keeps the last two inputs and
// outputs from call to call and starts from zero history. The filters differ only in their coefficients,
// which they compute once at construction.
#pragma once

class BiquadSection {
  public:
    // Filters one sample and advances the state. Inline: the filtering loops keep the state in registers.
    float Filter(float x) {
        const float y = b0_ * x + b1_ * _x1 + b2_ * _x2 + a1_ * _y1 - a2_ * _y2;
        _x2 = _x1;
        _x1 = x;
        _y2 = _y1;
        _y1 = y;
        return y;
    }

  protected:
    BiquadSection(float samplingRate, float cutoffFrequency, float q)
        : _samplingRate(samplingRate), _cutoffFrequency(cutoffFrequency), _q(q) {}

    float _samplingRate;
    float _cutoffFrequency;
    float _q;
    float _x1 = 0, _x2 = 0;
    float _y1 = 0, _y2 = 0;
    // Normalised coefficients: y = b0 x + b1 x1 + b2 x2 + a1 y1 - a2 y2.
    float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
};
