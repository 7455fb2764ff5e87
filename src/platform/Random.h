// Uniform random numbers for the game: integer and float ranges, a value in [0, 1] and a whole 32-bit
// integer. Seeded from the OS at the first call; tests call Seed for a repeatable sequence (the generator
// is a 64-bit Mersenne Twister, whose output the C++ standard fixes, and the ranges are computed here, so a
// seed gives the same numbers with every compiler and library).
//
// Main thread only.
#pragma once

#include <cstdint>

class Random {
  public:
    // A whole number in [minInclusive, maxExclusive); when maxExclusive <= minInclusive, minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // A float between min and max, both included (also when max < min).
    static float Range(float min, float max);
    // A float in [0, 1], both included.
    static float value();
    // A uniform 32-bit signed value over the whole range [-2^31, 2^31).
    static int32_t NextInt32();

    static void Seed(uint64_t seed);
};
