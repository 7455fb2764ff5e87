#include "dsp/RoundProcessing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Log.h"

namespace {

// A value that is not finite would turn the whole filtered copy into NaN: such values are taken as 0.
// A value beyond full scale (a float file may hold any) is clamped to it: a single huge one would
// otherwise shrink everything else to silence once the detection copy is normalised. Returns how many
// values were not finite.
int TakeNonFiniteAsZero(std::span<float> samples) {
    int replaced = 0;
    // Without a branch (the test is false for NaN and both infinities), so the loop vectorises.
    for (float& v : samples) {
        const bool finite = std::fabs(v) <= std::numeric_limits<float>::max();
        replaced += int(!finite);
        v = finite ? std::min(std::max(v, -1.f), 1.f) : 0.f;
    }
    return replaced;
}

void LogNonFinite(int replaced) {
    if (replaced > 0)
        Log::Warning("Recording: " + std::to_string(replaced) + " non-finite samples taken as 0");
}

std::vector<float> FiniteCopy(std::span<const float> raw) {
    std::vector<float> out(raw.begin(), raw.end());
    LogNonFinite(TakeNonFiniteAsZero(out));
    return out;
}

// The largest value, or 0 when every value is below 0. Eight running maxima side by side: a single one
// is a chain of dependent steps that the compiler may not reorder for floats, and a recording is long.
float LargestOrZero(std::span<const float> samples) {
    constexpr size_t kLanes = 8;
    float lanes[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= samples.size(); i += kLanes)
        for (size_t k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], samples[i + k]);
    for (; i < samples.size(); ++i) lanes[0] = std::max(lanes[0], samples[i]);
    return *std::max_element(lanes, lanes + kLanes);
}

// Keeps the `len` samples from `from` of a buffer the caller no longer needs, in the buffer's own storage:
// a copy would be a fresh buffer of the recording's length, and fresh memory costs as much as the copy.
// A range the buffer does not hold takes the copy of GetSubSamplesLen, with its padding and log line.
std::vector<float> KeepRange(std::vector<float>&& buffer, int from, int len) {
    if (from < 0 || len <= 0 || size_t(from) + size_t(len) > buffer.size())
        return RecorderSignal::GetSubSamplesLen(buffer, from, len);
    if (from > 0) std::copy(buffer.begin() + from, buffer.begin() + from + len, buffer.begin());
    buffer.resize(size_t(len));
    return std::move(buffer);
}

// A clip of the samples in reverse order.
AudioClipPtr ReversedClip(const char* name, std::span<const float> samples, int sampleRate) {
    return AudioClip::FromSamples(name, std::vector<float>(samples.rbegin(), samples.rend()), sampleRate);
}

OriginalResult Refuse(OriginalResult result, RefuseReason why, std::string reason) {
    const int error = why == RefuseReason::Silent ? kRoundErrorSilent : kRoundErrorTooShort;
    result.error = error;
    result.refused = why;
    result.reason = std::move(reason);
    Log::Info("Original refused (" + std::to_string(error) + "): " + result.reason);
    return result;
}

}  // namespace

const char* RefuseReasonKey(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::TooShort:
            return "too-short";
        case RefuseReason::Silent:
            return "silent";
        case RefuseReason::NothingUsable:
            return "nothing-usable";
        case RefuseReason::None:
            break;
    }
    return "";
}

OriginalResult ProcessOriginal(std::span<const float> raw, float durationSeconds,
                               const ProcessingParams& params, const OriginalOutputs& outputs) {
    return ProcessOriginal(std::vector<float>(raw.begin(), raw.end()), durationSeconds, params, outputs);
}

OriginalResult ProcessOriginal(std::vector<float>&& raw, float durationSeconds,
                               const ProcessingParams& params, const OriginalOutputs& outputs) {
    using RS = RecorderSignal;
    OriginalResult result;
    result.recordedSamples = int(raw.size());
    result.params = params;

    const float minimum = ShortestOriginalSeconds(params);
    if (!(durationSeconds >= minimum)) {
        return Refuse(std::move(result), RefuseReason::TooShort,
                      "recording of " + std::to_string(durationSeconds) + " s is shorter than " +
                          std::to_string(minimum) + " s");
    }
    // Non-finite samples count as 0 for the silence test too; a largest value below 0 is as silent as 0.
    std::vector<float> kept = std::move(raw);
    const int nonFinite = TakeNonFiniteAsZero(kept);
    if (kept.empty() || LargestOrZero(kept) < 0.0001f) {
        return Refuse(std::move(result), RefuseReason::Silent, "no sample reaches 0.0001");
    }
    LogNonFinite(nonFinite);

    // From here on every buffer is in reversed time order. The reversed copy R is filtered into the
    // detection copy D and then becomes the kept copy K (normalised in place when asked): no step reads R
    // after K has been made from it.
    std::reverse(kept.begin(), kept.end());
    std::vector<float> detection = RS::SetFilter_LP_HP(kept, 300, 1000);
    RS::NormalizeVolumeInPlace(detection);
    if (params.normalizeVolume) RS::NormalizeVolumeInPlace(kept);
    const float threshold = RS::GetVolumeThreshold(detection, params);
    result.spectreThreshold = threshold;
    std::vector<float> envelope = RS::GetVolumeSegments(detection, threshold, params);
    RS::CleanVolumeSegments(envelope, threshold);
    result.volumeSegments = envelope;

    // Trim's cut of the detection copy, made in the copy's own storage; nothing plays the detection copy,
    // so it gets no clip.
    TrimInfo trim = RS::TrimExtent(int(detection.size()), envelope, threshold, params, 1);
    const int trimmedLength = trim.lengthSample;
    if (outputs.detection) {
        result.samplesData = KeepRange(std::move(detection), trim.startSample, trim.lengthSample);
        RS::FadeInOut(result.samplesData, params.sampleRate / 50);
    } else {
        // Freed before the slices are made, which then take its memory instead of fresh pages.
        std::vector<float>().swap(detection);
    }
    result.trim = std::move(trim);
    if (trimmedLength <= 0) {
        // Nothing active survived the cleaning: there is no phrase to slice.
        return Refuse(std::move(result), RefuseReason::NothingUsable, "nothing usable was found");
    }

    const TrimInfo& t = *result.trim;
    std::vector<float> trimmedEnvelope = RS::GetSubSamplesLen(envelope, t.startSegment, t.lengthSegment);
    if (trimmedEnvelope.empty())
        return Refuse(std::move(result), RefuseReason::NothingUsable, "empty envelope");
    result.volumeSegments = trimmedEnvelope;

    std::vector<float> original = KeepRange(std::move(kept), t.startSample, t.lengthSample);
    if (original.empty())
        return Refuse(std::move(result), RefuseReason::NothingUsable, "empty trimmed original");
    RS::FadeInOut(original, params.sampleRate / 10);

    if (!RS::Slice(original, trimmedEnvelope, threshold, params, result.list_trimInfo, outputs.clips)) {
        result.list_trimInfo.clear();
        return Refuse(std::move(result), RefuseReason::NothingUsable, "the phrase could not be sliced");
    }
    if (outputs.clips) result.clip_Original = ReversedClip("Clip_Original", original, params.sampleRate);
    result.trimmedOriginal = std::move(original);
    return result;
}

SolveResult ProcessSolve(std::span<const float> raw, const TrimInfo& slice, const ProcessingParams& params) {
    using RS = RecorderSignal;
    SolveResult result;
    const std::vector<float> kept = FiniteCopy(raw);  // never normalised
    std::vector<float> detection = RS::SetFilter_LP_HP(kept, 300, 1000);
    RS::NormalizeVolumeInPlace(detection);
    result.spectreThreshold = RS::GetVolumeThreshold(detection, params);
    result.volumeSegments = RS::GetVolumeSegments(detection, result.spectreThreshold, params);
    RS::CleanVolumeSegments(result.volumeSegments, result.spectreThreshold);

    result.trim = RS::Trim(detection, result.volumeSegments, result.spectreThreshold, params, 0);
    result.samplesData = result.trim.samples;
    result.empty = result.trim.lengthSample <= 0;
    if (kept.empty() || LargestOrZero(kept) < 0.0001f)
        result.refused = RefuseReason::Silent;
    else if (result.empty)
        result.refused = RefuseReason::NothingUsable;

    std::vector<float> solve = RS::GetSubSamplesLen(kept, result.trim.startSample, result.trim.lengthSample);
    if (solve.empty()) solve = {0.f};
    RS::FadeInOut(solve, params.sampleRate / 20);

    const size_t left = size_t(std::max(slice.leftClippedSamples, 0));
    const size_t right = size_t(std::max(slice.rightClippedSamples, 0));
    result.solveSamples.assign(left, 0.f);
    result.solveSamples.insert(result.solveSamples.end(), solve.begin(), solve.end());
    result.solveSamples.insert(result.solveSamples.end(), right, 0.f);
    result.clip = AudioClip::FromSamples("name", result.solveSamples, params.sampleRate);
    return result;
}

FinalSolveResult JoinFinalSolve(std::span<const AudioClipPtr> clipsSolve, std::span<const TrimInfo> slices,
                                std::span<const float> pinkNoise, const ProcessingParams& params) {
    FinalSolveResult result;
    if (clipsSolve.size() < slices.size()) {
        result.missingSlice = int(clipsSolve.size());
        result.error = "slice " + std::to_string(result.missingSlice) + " has no solve";
        return result;
    }
    // One buffer of the whole length, filled, reversed and normalised in place (growing it solve by solve
    // and copying it for each step would touch several times as much fresh memory).
    size_t total = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (!clipsSolve[i]) {
            result.missingSlice = int(i);
            result.error = "slice " + std::to_string(i) + " has no solve";
            return result;
        }
        total += clipsSolve[i]->storage().Size() + size_t(std::max(slices[i].pauseRight, 0));
    }
    std::vector<float> final(total, 0.f);
    size_t at = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        AudioClipStorage& solve = clipsSolve[i]->storage();
        solve.Read(0, final.data() + at, solve.Size());
        at += solve.Size() + size_t(std::max(slices[i].pauseRight, 0));  // the pause stays 0
    }
    // The solves imitate reversed slices: reversing the whole brings the phrase back into forward order.
    std::reverse(final.begin(), final.end());
    if (params.normalizeVolume) RecorderSignal::NormalizeVolumeInPlace(final);
    if (!pinkNoise.empty()) {
        // pinkNoise[i mod its length], without a division per sample.
        for (size_t i = 0, k = 0; i < final.size(); ++i) {
            final[i] += pinkNoise[k] * 0.002f;
            if (++k == pinkNoise.size()) k = 0;
        }
    }
    result.samples = std::move(final);
    result.ok = true;
    return result;
}
