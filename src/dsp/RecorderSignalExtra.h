// The recorder's toolbox of alternative analysis and shaping operations: variants of the envelope and the
// threshold, level raising, spike cleaning, silence removal, comfort noise and smoothing. No step of the
// round calls them; the recorder has its own form of the threshold variant (Recorder::GetVolumeThreshold2,
// which passes its step and strip threshold). They extend RecorderSignal (RecorderSignalExtra::Trim is
// RecorderSignal::Trim), and like it they are pure functions that return new buffers, never throw, and log
// what they mend.
//
// Main thread (GenerateComfortNoise draws from the game's random source).
#pragma once

#include <span>
#include <vector>

#include "dsp/RecorderSignal.h"

struct RecorderSignalExtra : RecorderSignal {
    // Scaled so that the 70th-percentile peak of half-second runs reaches 1, then clipped to [-1, 1].
    // Logs "list_TempSegments: <runs>   val: <index>". A buffer whose reference peak is 0 (silence) has
    // no such scale and comes back as a copy.
    static std::vector<float> IncreaseVolume(std::span<const float> samples, const ProcessingParams& params);
    // The envelope of GetVolumeSegments on signed samples: an up-swing is a step above the previous
    // sample by more than 0.002, counted while the rising flag is clear; any fall clears the flag.
    static std::vector<float> GetVolumeSegments2(std::span<const float> samples,
                                                 const ProcessingParams& params);
    // The peak-normalised peaks of the whole windows.
    static std::vector<float> GetVolumeSegments3(std::span<const float> samples,
                                                 const ProcessingParams& params);
    // The second smallest mean level of third-of-a-second runs of the compressed, normalised buffer, times
    // `factor`, clamped to [0.009, 0.025]; in a step other than 0 at least `spectreThreshold`. The run
    // levels are left in `runLevels` when given (the recorder's tempVolumeThresholdSegments). A buffer of
    // fewer than two runs uses 0.009 (with a warning line).
    static float GetVolumeThreshold2(std::span<const float> samples, float factor, int stepNum,
                                     float spectreThreshold, const ProcessingParams& params,
                                     std::vector<float>* runLevels = nullptr);
    // Single-value spikes (above the sum of both neighbours; at an end, above twice its neighbour)
    // flattened, `iterations` passes. 0 passes give zeros; an envelope of fewer than two values comes back
    // as it is (with a warning line).
    static std::vector<float> CleanArtefacts(std::span<const float> volSegments, int iterations);
    // Without the leading and trailing samples of magnitude 0.0001 or less; all silent: unchanged.
    static std::vector<float> DeleteSilence(std::span<const float> samples);
    // Independent uniform values in [0, volume].
    static std::vector<float> GenerateComfortNoise(int samplesLength, float volume);
    // Repeated [0.25, 0.5, 0.25] smoothing; the passes after the first run in place, left to right. Fewer
    // than 1 pass: the input as it is; fewer than 3 samples: nothing to smooth, the input as it is.
    static std::vector<float> HannFilter(std::span<const float> src, int iterations);
    // samples minus their 50-pass HannFilter.
    static std::vector<float> HPF(std::span<const float> samples);
};
