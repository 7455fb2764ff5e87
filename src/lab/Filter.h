// A second-order high- or low-pass filter object (the resonance sets the damping; sqrt(2) gives the
// Butterworth response), one sample per step, in single precision. Plain object, one thread at a time.
#pragma once

#include <array>

class Filter {
  public:
    enum class PassType { Highpass = 0, Lowpass = 1 };

    // Any pass type other than the two leaves every coefficient 0: the output stays 0.
    Filter(float frequency, int sampleRate, PassType passType, float resonance);

    void Calculate(float newInput);
    float getValue() const { return outputHistory[0]; }

    float resonance;
    float frequency;
    int sampleRate;
    PassType passType;
    float value = 0;  // kept for the scene's inspector; no step reads or writes it
    float c = 0, a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0;
    std::array<float, 2> inputHistory{};
    std::array<float, 3> outputHistory{};
};
