#include "recording/ProcessingSettings.h"

#include "util/Globals.h"
#include "util/Settings.h"

ProcessingParams CurrentProcessingParams() {
    return ProcessingParams{
        .sampleRate = Settings::sampleRate,
        .samplesWindowSize = Globals::samplesWindowSize,
        .segmentLength = Settings::segmentLength,
        .shortClipSearchRange = Settings::shortClipSearchRange,
        .normalizeVolume = Settings::normalizeVolume,
    };
}
