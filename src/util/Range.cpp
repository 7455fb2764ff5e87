/*
 * Maps between fractions and values of a float span, and measures, samples and prints it.
 * Interpolation keeps the sign of max - min, so reversed spans work too.
 */
#include "util/Range.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Random.h"

namespace {
std::string Invariant(float v) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return error == std::errc() ? std::string(buffer, end) : std::string("NaN");
}
float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
}  // namespace

std::string Range::ToString() const {
    return "(" + Invariant(min) + ", " + Invariant(max) + ")";
}
float Range::GetSize() const {
    return std::abs(max - min);
}
float Range::GetRandom() const {
    return Random::Range(min, max);
}
float Range::Lerp(float val) const {
    return min + Clamp01(val) * (max - min);
}
float Range::BackLerp(float val) const {
    return max + Clamp01(val) * (min - max);
}
float Range::InverseLerp(float val) const {
    // In a span from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    return max == min ? 0.f : Clamp01((val - min) / (max - min));
}
