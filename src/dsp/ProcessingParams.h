// The values the signal processing works with, taken by its caller when the processing starts: the game
// fills them from the player's settings on the main thread, the command-line tool from its options, the
// laboratory and the tests with their own. The processing reads nothing else, so a setting changed while a
// helper thread processes cannot reach it half-way.
#pragma once

struct ProcessingParams {
    // Frequency of every buffer in Hz.
    int sampleRate = 22050;
    // Samples in one window of the volume envelope (sampleRate / 10).
    int samplesWindowSize = 2205;
    // Target length in seconds of one slice of the original.
    float segmentLength = 1.5f;
    // Width in seconds of the window around segmentLength in which a slice may end.
    float shortClipSearchRange = 1;
    // Peak-normalise the kept original and the final solve.
    bool normalizeVolume = false;
};
// The defaults above are the game's start-up values.

// The shortest original, in seconds, that the round takes: segmentLength - shortClipSearchRange / 2. A
// recording shorter than this is refused as too short (the game, the tool's analysis and its picture all
// use this one rule).
inline float ShortestOriginalSeconds(const ProcessingParams& params) {
    return params.segmentLength - params.shortClipSearchRange * 0.5f;
}
