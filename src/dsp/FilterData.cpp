/*
 * Computes second-order filter coefficients and runs samples through them one at a time, with each
 * filter's history kept inside its own IIRFilter.
 */
#include "dsp/FilterData.h"

#include <cmath>

// The tangent pre-warps the cutoff for the bilinear transform; frequency must lie strictly between
// 0 and samplingrate / 2, as 0 makes a0 / k2 a 0 / 0. For Low26, k is about 0.082 and a0 about
// 0.006.
FilterData::IIRFilter::IIRFilter(float samplingrate, float frequency) {
    const float k = std::tan(3.1415927f * frequency / samplingrate);
    const float k2 = k * k;
    a0 = k2 / (k2 + 1.4142135f * k + 1.f);
    a1 = 2.f * a0;
    a2 = a0;
    b1 = 2.f * a0 / k2 - 2.f * a0;
    b2 = 1.f - 2.f * a0 - 2.f * a0 / k2;
}

// Zeros sit on the unit circle at the notch frequency, poles at the same angle with radius R; K
// makes the gain at 0 Hz exactly 1.
FilterData::IIRFilter::IIRFilter(float samplingrate, float frequency, float Bandwidth) {
    const float R = 1.f - 3.f * Bandwidth / samplingrate;
    const float c = std::cos(6.283184f * frequency / samplingrate);
    const float K = (R * R + 1.f - 2.f * R * c) / (2.f - 2.f * c);
    a0 = K;
    a1 = -2.f * K * c;
    a2 = K;
    b1 = 2.f * R * c;
    b2 = -(R * R);
}

FilterData::IIRFilter::IIRFilter(float a0in, float a1in, float a2in, float b1in, float b2in)
    : a0(a0in), a1(a1in), a2(a2in), b1(b1in), b2(b2in) {}

// The high-pass was tuned in three steps; only the last set is used (a Butterworth high-pass at 0.0375 of
// the sampling rate). The earlier sets, for reference: (0.99778104, -1.9955621, 0.99778104, 1.9955571,
// -0.99556696) and (0.98238546, -1.9647709, 0.98238546, 1.9644606, -0.96508116).
FilterData::FilterData()
    : Low26(1000.f, 26.f),
      High1(0.84645927f, -1.6929185f, 0.84645927f, 1.6692032f, -0.71663386f),
      test(200.f, 26.f) {}

float FilterData::filter(float x0, IIRFilter& f) {
    const float y = f.a0 * x0 + f.a1 * f.x1 + f.a2 * f.x2 + f.b1 * f.y1 + f.b2 * f.y2;
    // Older values move first, or x1 would be lost.
    f.x2 = f.x1;
    f.x1 = x0;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

void FilterData::SetTestFilter(float samplingrate, float frequency, float Bandwidth) {
    // Replacing the whole object also zeroes the history.
    test = IIRFilter(samplingrate, frequency, Bandwidth);
}

void FilterData::SetTestFilter(float samplingrate, float frequency) {
    test = IIRFilter(samplingrate, frequency);
}
