// The same second-order filter as Filter (see there), with its coefficients fixed at construction and the
// step and the result named Update1 and Value.
#pragma once

#include <array>

class FilterButterworth {
  public:
    enum class PassType { Highpass = 0, Lowpass = 1 };

    FilterButterworth(float frequency, int sampleRate, PassType passType, float resonance);

    void Update1(float newInput);
    float Value() const { return outputHistory_[0]; }

    float resonance() const { return resonance_; }
    float frequency() const { return frequency_; }
    int sampleRate() const { return sampleRate_; }
    PassType passType() const { return passType_; }
    float c() const { return c_; }
    float a1() const { return a1_; }
    float a2() const { return a2_; }
    float a3() const { return a3_; }
    float b1() const { return b1_; }
    float b2() const { return b2_; }

  private:
    float resonance_;
    float frequency_;
    int sampleRate_;
    PassType passType_;
    float c_ = 0, a1_ = 0, a2_ = 0, a3_ = 0, b1_ = 0, b2_ = 0;
    std::array<float, 2> inputHistory_{};
    std::array<float, 3> outputHistory_{};
};
