// A span of floats from `min` to `max` (a value class; max may be below min).
#pragma once

#include <string>

struct Range {
    float min = 0;
    float max = 0;

    Range() = default;
    Range(float aMin, float aMax) : min(aMin), max(aMax) {}

    // "(min, max)" with invariant number formatting (shortest form that reads back: "(0.5, 2)").
    std::string ToString() const;
    float Center() const { return min + (max - min) / 2; }
    float GetSize() const;
    // A uniform random float from min to max.
    float GetRandom() const;
    // min + clamp01(val) (max - min), and from max toward min.
    float Lerp(float val) const;
    float BackLerp(float val) const;
    // clamp01((val - min) / (max - min)); an empty range gives 0.
    float InverseLerp(float val) const;
};
