// Synthetic speech-like audio for the benchmarks of the processing, the recorder and the picture: bursts
// of noise with a syllable-rate envelope (4 Hz), 0.6 to 1.4 s long, each followed by a 0.4-s pause, at
// 22050 Hz. The same seed gives the same samples, so the figures of different programs compare.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

inline std::vector<float> SpeechLike(float seconds, uint32_t seed) {
    constexpr int kRate = 22050;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    std::vector<float> out(size_t(seconds * kRate), 0.f);
    size_t i = 0;
    while (i < out.size()) {
        const size_t word = size_t((0.6f + 0.8f * (noise(random) + 1.f) / 2.f) * kRate);
        for (size_t j = 0; j < word && i < out.size(); ++j, ++i) {
            const float syllable = 0.5f + 0.5f * std::sin(float(j) * 2.f * 3.14159f * 4.f / kRate);
            out[i] = 0.3f * syllable * noise(random);
        }
        i += size_t(0.4f * kRate);  // pause
    }
    return out;
}

}  // namespace bench
