// A static level compressor on sample buffers (mono floats, nominally in [-1, 1]): the part of each
// magnitude above a threshold is scaled by a ratio. Nothing of the round calls it; it is one of the
// recorder's shaping tools. Pure function, any thread.
#pragma once

#include <span>
#include <vector>

class AudioCompressor {
  public:
    // A sample whose magnitude is below `threshold` is copied; any other becomes
    // sign(x) × (threshold + (|x| − threshold) × ratio). Ratio 1 is no compression: the buffer comes back
    // unchanged. Unusable input is mended, with a log line, rather than spread:
    // - a non-finite sample gives 0 (it would give NaN or ±inf);
    // - a negative threshold counts as 0 (every magnitude is above it; taken as it is, it would turn the
    //   sign of small samples round);
    // - a threshold or ratio that is not finite compresses nothing: the buffer is copied.
    static std::vector<float> CompressAudio(std::span<const float> samples, float threshold, float ratio);
};
