#include "platform/Noise.h"

#include <stb_perlin.h>

#include <algorithm>

float PerlinNoise(float x, float y) {
    // stb's noise lies in about -1..1 (rarely beyond +-0.9 in two dimensions); map it to 0..1.
    const float n = stb_perlin_noise3(x, y, 0.f, 0, 0, 0);
    return std::clamp(0.5f + 0.5f * n, 0.f, 1.f);
}
