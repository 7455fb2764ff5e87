// The player's current settings as the values of the signal processing. Main thread: the recorder takes
// them when a processing starts and hands the copy to the processing, whichever thread runs it.
#pragma once

#include "dsp/ProcessingParams.h"

// Settings::sampleRate, segmentLength, shortClipSearchRange, normalizeVolume and
// Globals::samplesWindowSize as they are now.
ProcessingParams CurrentProcessingParams();
