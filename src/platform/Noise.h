// Smooth two-dimensional Perlin noise with values in about 0..1 (stb_perlin, scaled). The same point
// always gives the same value; whole-number points give 0.5. Stateless, any thread.
#pragma once

float PerlinNoise(float x, float y);
