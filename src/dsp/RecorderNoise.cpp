// The pink-noise table of the final solve's comfort noise.
#include <algorithm>
#include <cmath>
#include <random>

#include "dsp/RecorderSignal.h"

std::vector<float> RecorderSignal::MakePinkNoise(uint32_t seed) {
    std::mt19937 random(seed);
    // Uniform in [0, 1) from the top 24 bits: the same numbers on every platform for a seed.
    auto uniform = [&random] { return float(random() >> 8) * (1.f / 16777216.f); };
    auto centred = [&] { return 2.f * uniform() - 1.f; };

    std::vector<float> out(static_cast<size_t>(kPinkNoiseLength));
    uint32_t counter = uint32_t(random() % 262143u);
    float rows[16];
    float sum = 0.f;
    for (float& row : rows) {
        row = centred();
        sum += row;
    }
    for (float& sample : out) {
        // Row j changes whenever bit j of the counter flips, so row j runs at rate / 2^(j + 1).
        const uint32_t changed = counter ^ (counter + 1);
        for (int j = 0; j < 16; ++j) {
            if (changed & (1u << j)) {
                const float fresh = centred();
                sum += fresh - rows[j];
                rows[j] = fresh;
            }
        }
        sample = sum * 0.0625f;
        ++counter;
    }
    float peak = 0.f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    if (peak > 0.f)
        for (float& v : out) v /= peak;
    return out;
}
