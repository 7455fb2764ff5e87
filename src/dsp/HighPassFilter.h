// Second-order high-pass section of the common audio-equaliser cookbook (direct form I).
// One object filters one stream: it keeps the last two inputs and outputs from call to call and starts from
// zero history. The five coefficients depend only on the three fixed fields, so they are computed once at
// construction (the same values as computing them per sample, up to rounding).
#pragma once

class HighPassFilter {
  public:
    HighPassFilter(float samplingRate, float cutoffFrequency, float q = 0.707f);

    // Filters one sample and advances the state. Inline: the filtering loops keep the state in registers.
    float Filter(float x) {
        const float y = b0_ * x + b1_ * _x1 + b2_ * _x2 + a1_ * _y1 - a2_ * _y2;
        _x2 = _x1;
        _x1 = x;
        _y2 = _y1;
        _y1 = y;
        return y;
    }

  private:
    float _samplingRate;
    float _cutoffFrequency;
    float _q;
    float _x1 = 0, _x2 = 0;
    float _y1 = 0, _y2 = 0;
    // Normalised coefficients: y = b0 x + b1 x1 + b2 x2 + a1 y1 - a2 y2.
    float b0_, b1_, b2_, a1_, a2_;
};
