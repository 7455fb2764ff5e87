/*
 * Computes second-order filter coefficients once and applies them sample by sample, for two
 * classes that differ only in their interface. Both constructors pass through Design and both
 * update methods through Step, so a change to either helper alters both classes. The pass type
 * travels as an int because each class has its own enum with the same values.
 */
#include "lab/Filter.h"

#include <cmath>
#include <numbers>

#include "lab/FilterButterworth.h"

namespace {

struct Coefficients {
    float c = 0, a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0;
};

// passType: 0 high-pass, 1 low-pass, anything else none.
Coefficients Design(float frequency, int sampleRate, int passType, float resonance) {
    Coefficients k;
    // The tangent of this angle maps the cutoff onto the digital frequency scale; a cutoff of a
    // quarter of the sample rate gives pi / 4, hence c = 1.
    const float w = frequency * std::numbers::pi_v<float> / float(sampleRate);
    if (passType == 0) {
        k.c = std::tan(w);
        k.a1 = 1.f / (1.f + resonance * k.c + k.c * k.c);
        // The three input weights sum to 0, so a constant input dies away.
        k.a2 = -2.f * k.a1;
        k.a3 = k.a1;
        k.b1 = 2.f * (k.c * k.c - 1.f) * k.a1;
        k.b2 = (1.f - resonance * k.c + k.c * k.c) * k.a1;
    } else if (passType == 1) {
        k.c = 1.f / std::tan(w);
        k.a1 = 1.f / (1.f + resonance * k.c + k.c * k.c);
        // Here the input weights sum to 4 * a1, as does 1 + b1 + b2, so a constant input passes
        // with gain 1.
        k.a2 = 2.f * k.a1;
        k.a3 = k.a1;
        k.b1 = 2.f * (1.f - k.c * k.c) * k.a1;
        k.b2 = (1.f - resonance * k.c + k.c * k.c) * k.a1;
    }
    return k;
}

void Step(const Coefficients& k, float x, std::array<float, 2>& in, std::array<float, 3>& out) {
    // The output uses the two previous inputs and outputs, so it must be computed before the
    // histories shift.
    const float y = k.a1 * x + k.a2 * in[0] + k.a3 * in[1] - k.b1 * out[0] - k.b2 * out[1];
    in[1] = in[0];
    in[0] = x;
    // Shifts oldest first, so no value is overwritten before it moves on; out[2] is kept but does
    // not enter the formula.
    out[2] = out[1];
    out[1] = out[0];
    out[0] = y;
}

}  // namespace

Filter::Filter(float frequency_, int sampleRate_, PassType passType_, float resonance_)
    : resonance(resonance_), frequency(frequency_), sampleRate(sampleRate_), passType(passType_) {
    const Coefficients k = Design(frequency, sampleRate, int(passType), resonance);
    c = k.c;
    a1 = k.a1;
    a2 = k.a2;
    a3 = k.a3;
    b1 = k.b1;
    b2 = k.b2;
}

void Filter::Calculate(float newInput) {
    // The public coefficients are read at each step, but c does not enter the sum; changing
    // frequency or resonance after construction does not recompute them.
    Step({c, a1, a2, a3, b1, b2}, newInput, inputHistory, outputHistory);
}

FilterButterworth::FilterButterworth(float frequency, int sampleRate, PassType passType, float resonance)
    : resonance_(resonance), frequency_(frequency), sampleRate_(sampleRate), passType_(passType) {
    const Coefficients k = Design(frequency, sampleRate, int(passType), resonance);
    c_ = k.c;
    a1_ = k.a1;
    a2_ = k.a2;
    a3_ = k.a3;
    b1_ = k.b1;
    b2_ = k.b2;
}

void FilterButterworth::Update1(float newInput) {
    Step({c_, a1_, a2_, a3_, b1_, b2_}, newInput, inputHistory_, outputHistory_);
}
