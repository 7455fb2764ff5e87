// The record of one trimmed recording or one slice of the original. Sample positions index the buffer that
// was trimmed (for a slice: the slice buffer), except the slice fields, which index the trimmed original.
// "Window" means volume-envelope window (ProcessingParams::samplesWindowSize samples).
#pragma once

#include <vector>

#include "platform/AudioClip.h"

struct TrimInfo {
    int startSample = 0;  // first kept sample in the source buffer
    int endSample = 0;    // end of the kept part (exclusive)
    int lengthSample = 0;
    int startSegment = 0;  // first kept window
    int endSegment = 0;    // end of the kept windows (exclusive)
    int lengthSegment = 0;
    int startSegmentID = 0;  // never set
    int endSegmentID = 0;    // never set
    int sliceID = 0;         // for a slice: the window, within its speech group, at which it ends
    int leftClippedSamples = 0;
    int rightClippedSamples = 0;
    AudioClipPtr clip;  // "Segment Clip", holds `samples`
    int srcSamplesLength = 0;
    int sliceFrom = 0;           // for a slice: first sample in the trimmed original
    int sliceTo = 0;             // for a slice: end sample (exclusive) in the trimmed original
    int sliceCenter = 0;         // (sliceFrom + sliceTo) / 2
    int pauseLeft = 0;           // never set
    int pauseRight = 0;          // for the last slice of a speech group: samples of the pause after the group
    std::vector<float> samples;  // the kept part, faded in and out by 441 samples
};

// A run of envelope windows: a speech group or a pause while slicing.
struct SegmentParams {
    int start = 0;
    int length = 0;
    SegmentParams() = default;
    SegmentParams(int start_, int length_) : start(start_), length(length_) {}
};
