// The signal operations of the recorder on sample buffers (mono floats at params.sampleRate, nominally
// in [-1, 1]) and volume envelopes (one float per whole window of params.samplesWindowSize samples).
// Every operation that depends on the rate, the window or the slice lengths takes the ProcessingParams
// its caller took when the processing started.
//
// They are static functions of a plain struct, so that the game's recorder (which calls them by name) and
// the command-line tool run the very same code. Every operation that depends on the recorder's current
// threshold (`spectreThreshold`) takes it as an explicit argument; the recorder passes its field.
//
// None of them throws: a bad range yields a one-sample or zero-padded buffer and an error log line. They
// return new buffers, except the fades and CleanVolumeSegments, which change the buffer they are given.
// Any one thread (the main thread, or the job that processes an original); no operation keeps state
// between calls. GetVolumeSegments of a long buffer shares the work with a few workers of the shared job
// runner (a parallel loop, platform/JobRunner.h) and returns when they have finished.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/FilterData.h"
#include "dsp/ProcessingParams.h"
#include "dsp/TrimInfo.h"

struct RecorderSignal {
    // --- Sub-ranges and the capture buffer -----------------------------------------------------------
    // `len` values from index `from`; past the end the rest stays 0 (one error line). len < 1 gives [0].
    static std::vector<float> GetSubSamplesLen(std::span<const float> samples, int from, int len);
    // Values from `from` up to, not including, `to`; a negative bound or to - from < 1 gives [0].
    static std::vector<float> GetSubSamples(std::span<const float> samples, int from, int to);
    // Takes a stopped recording out of a copy of the looping capture buffer: the stretch from
    // recStartSample to recStopSample, running across the buffer's end when it must. A stop equal to the
    // start (modulo the buffer length) gives the one-sample buffer of GetSubSamplesLen.
    static std::vector<float> TakeRecording(std::span<const float> captureCopy, int recStartSample,
                                            int recStopSample);

    // --- Filters ----------------------------------------------------------------------------------------
    // High-pass at freqHigh, then low-pass at freqLow, both q = 1 at the fixed rate 22050 Hz. The game
    // passes 300 and 1000: the detection copy keeps only a strongly attenuated band, which is enough to
    // tell speech from silence; stored and played audio is never filtered.
    static std::vector<float> SetFilter_LP_HP(std::span<const float> samples, float freqLow, float freqHigh);
    // Every sample through filterData.Low26 then filterData.High1; their state carries across calls. The two
    // frequencies are not used.
    static std::vector<float> SetEQFilter(FilterData& filterData, std::span<const float> samples,
                                          float freqLow, float freqHigh);

    // --- Levels, envelope, threshold ----------------------------------------------------------------
    static std::vector<float> ReverseClip(std::span<const float> samples);
    // Scaled so that the largest absolute value is 1. A buffer whose peak is 0 (or not finite) has no
    // such scale and is returned unchanged.
    static std::vector<float> NormalizeVolume(std::span<const float> samples);
    // The same, in place (the processing uses it to spare a copy of long buffers).
    static void NormalizeVolumeInPlace(std::span<float> samples);
    // The smallest window peak among the windows that are not digital silence (peak >= 0.0001), capped at
    // 0.005. A buffer without a whole window, or with only silent windows, gets 0.005.
    static float GetVolumeThreshold(std::span<const float> samples, const ProcessingParams& params);
    // Per window: its peak absolute sample times its share of up-swings larger than `threshold` (an
    // up-swing counts only when the signal is not already rising; the rising flag runs on from window to
    // window); then peak-normalised.
    static std::vector<float> GetVolumeSegments(std::span<const float> samples, float threshold,
                                                const ProcessingParams& params);
    // Erases blips of one or two active windows (value > threshold) that stand alone in silence; logs
    // "sID: " and the index for each. An empty envelope is returned as it is.
    static std::vector<float>& CleanVolumeSegments(std::vector<float>& volSegments, float threshold);

    // --- Trimming and fades -------------------------------------------------------------------------------
    // Trims the quiet windows (value <= threshold) off both ends, widened by `offset` windows each side;
    // the kept part is faded in and out by params.sampleRate / 50 samples. When no window is active
    // the kept part is the one-sample buffer and lengthSample is 0. Without `withClip` the kept part gets
    // no clip (for a caller that only reads the samples).
    static TrimInfo Trim(std::span<const float> samples, std::span<const float> avgSamples, float threshold,
                         const ProcessingParams& params, int offset = 0, bool withClip = true);
    // The extent Trim finds in a buffer of `samplesLength` samples: every field Trim sets except `samples`
    // and `clip`. For a caller that cuts the kept part out of a buffer it no longer needs, in place.
    static TrimInfo TrimExtent(int samplesLength, std::span<const float> avgSamples, float threshold,
                               const ProcessingParams& params, int offset = 0);
    // Fade-in then fade-out of fadeLen samples each, only when fadeLen is less than the length.
    static void FadeInOut(std::span<float> samples, int fadeLen);
    // Multiplies [src, dest) by InCubic(i / m) (fade-in) or 1 - InCubic(i / m) (fade-out), m = dest - src.
    // A range outside the buffer is refused with an error line.
    static void FadeInVolume(std::span<float> samples, int src, int dest);
    static void FadeOutVolume(std::span<float> samples, int src, int dest);

    // --- Slicing
    // -------------------------------------------------------------------------------------------- Index of
    // the smallest value in [src, dest) (ties to the lowest; a range without a value below 1 gives 0); src >=
    // dest gives src; a range reaching past the end gives the last index.
    static int GetQuietestSegmentID(std::span<const float> segments, int src, int dest);
    static int GetQuietestSegmentID(std::span<const float> segments);
    // Cuts the trimmed original into slices of about params.segmentLength seconds at its quietest
    // windows, speech group by speech group, and replaces list_trimInfo with them. Returns false (with an
    // error line) when the slice-length settings make no sense, when no speech group is found, or when a
    // group's part comes back empty. Without `withClips` the slices hold their samples but no clip.
    static bool Slice(std::span<const float> samples, std::span<const float> avgSamples, float threshold,
                      const ProcessingParams& params, std::vector<TrimInfo>& list_trimInfo,
                      bool withClips = true);

    // --- Comfort noise ------------------------------------------------------------------------------------
    static constexpr int kPinkNoiseLength = 44100;
    // 44100 samples of pink noise (16 rows of the Voss-McCartney scheme), peak-normalised to 1; the same
    // seed gives the same table.
    static std::vector<float> MakePinkNoise(uint32_t seed);
};
