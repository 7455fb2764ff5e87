#include "dsp/AudioCompressor.h"

#include <cmath>
#include <string>

#include "platform/Log.h"

std::vector<float> AudioCompressor::CompressAudio(std::span<const float> samples, float threshold,
                                                  float ratio) {
    std::vector<float> out(samples.begin(), samples.end());
    int nonFinite = 0;
    for (float& v : out) {
        if (!std::isfinite(v)) {
            v = 0.f;
            ++nonFinite;
        }
    }
    if (nonFinite > 0)
        Log::Warning("CompressAudio: " + std::to_string(nonFinite) + " non-finite samples taken as 0");

    if (!std::isfinite(threshold) || !std::isfinite(ratio)) {
        Log::Error("CompressAudio: threshold " + std::to_string(threshold) + " or ratio " +
                   std::to_string(ratio) + " is not a number; nothing compressed");
        return out;
    }
    // The formula could move a value by its last bit (|x| - threshold + threshold need not be |x|).
    if (ratio == 1.f) return out;
    if (threshold < 0.f) {
        Log::Warning("CompressAudio: negative threshold " + std::to_string(threshold) + " taken as 0");
        threshold = 0.f;
    }
    for (float& v : out) {
        const float magnitude = std::fabs(v);
        if (magnitude < threshold) continue;
        // sign(x), not copysign: with a negative ratio the bracket itself may be negative.
        const float sign = v > 0.f ? 1.f : (v < 0.f ? -1.f : 0.f);
        v = sign * (threshold + (magnitude - threshold) * ratio);
    }
    return out;
}
