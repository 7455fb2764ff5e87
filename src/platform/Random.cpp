#include "platform/Random.h"

#include <algorithm>
#include <random>

namespace {

std::mt19937_64& Engine() {
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seq{device(), device(), device(), device()};
        return std::mt19937_64(seq);
    }();
    return engine;
}

// A uniform value in [0, span) for 0 < span <= 2^32, without the bias of a plain modulo: draws that fall
// into the incomplete last block of the 64-bit range are drawn again.
uint64_t Below(uint64_t span) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x;
    do x = Engine()();
    while (x >= limit);
    return x % span;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    return int(int64_t(minInclusive) + int64_t(Below(span)));
}

float Random::value() {
    // 2^24 + 1 evenly spaced values from 0 to 1: every one is an exact float, and 1 is included.
    constexpr uint64_t kSteps = uint64_t(1) << 24;
    return float(Below(kSteps + 1)) / float(kSteps);
}

float Random::Range(float min, float max) {
    float v = min + (max - min) * value();
    // Rounding may step just outside the bounds.
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

int32_t Random::NextInt32() {
    return int32_t(uint32_t(Engine()() >> 32));
}

void Random::Seed(uint64_t seed) {
    Engine().seed(seed);
}
