#include "dsp/RoundProcessing.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "recording/Settings.h"

namespace {

// A value that is not finite would turn the whole filtered copy into NaN.
void TakeNonFiniteAsZero(std::vector<float>& samples) {
    int replaced = 0;
    for (float& v : samples) {
        if (!std::isfinite(v)) {
            v = 0.f;
            ++replaced;
        }
    }
    if (replaced > 0)
        Log::Warning("Recording: " + std::to_string(replaced) + " non-finite samples taken as 0");
}

std::vector<float> FiniteCopy(std::span<const float> raw) {
    std::vector<float> out(raw.begin(), raw.end());
    TakeNonFiniteAsZero(out);
    return out;
}

// A clip of the samples in reverse order, filled block by block (no reversed copy of a long buffer).
AudioClipPtr ReversedClip(const char* name, std::span<const float> samples) {
    if (samples.empty()) return AudioClip::FromSamples(name, samples, Settings::sampleRate);
    AudioClipPtr clip = AudioClip::Create(name, int(samples.size()), 1, Settings::sampleRate);
    if (!clip) return clip;
    constexpr size_t kBlock = 4096;
    float block[kBlock];
    const size_t n = samples.size();
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t len = std::min(kBlock, n - at);
        for (size_t i = 0; i < len; ++i) block[i] = samples[n - 1 - (at + i)];
        clip->SetData(std::span<const float>(block, len), int(at), false);
    }
    return clip;
}

OriginalResult Refuse(OriginalResult result, int error, std::string reason) {
    result.error = error;
    result.reason = std::move(reason);
    Log::Info("Original refused (" + std::to_string(error) + "): " + result.reason);
    return result;
}

}  // namespace

OriginalResult ProcessOriginal(std::span<const float> raw, float durationSeconds) {
    return ProcessOriginal(std::vector<float>(raw.begin(), raw.end()), durationSeconds);
}

OriginalResult ProcessOriginal(std::vector<float>&& raw, float durationSeconds) {
    using RS = RecorderSignal;
    OriginalResult result;
    result.recordedSamples = int(raw.size());

    const float minimum = Settings::segmentLength - Settings::shortClipSearchRange * 0.5f;
    if (!(durationSeconds >= minimum)) {
        return Refuse(std::move(result), kRoundErrorTooShort,
                      "recording of " + std::to_string(durationSeconds) + " s is shorter than " +
                          std::to_string(minimum) + " s");
    }
    float largest = 0.f;
    bool any = false;
    for (float v : raw) {
        if (!std::isfinite(v)) continue;
        largest = any ? std::max(largest, v) : v;
        any = true;
    }
    if (raw.empty() || largest < 0.0001f) {
        return Refuse(std::move(result), kRoundErrorSilent, "no sample reaches 0.0001");
    }

    // From here on every buffer is in reversed time order. The reversed copy R is filtered into the
    // detection copy D and then becomes the kept copy K (normalised in place when asked): no step reads R
    // after K has been made from it.
    std::vector<float> kept = std::move(raw);
    TakeNonFiniteAsZero(kept);
    std::reverse(kept.begin(), kept.end());
    std::vector<float> detection = RS::SetFilter_LP_HP(kept, 300, 1000);
    RS::NormalizeVolumeInPlace(detection);
    if (Settings::normalizeVolume) RS::NormalizeVolumeInPlace(kept);
    const float threshold = RS::GetVolumeThreshold(detection);
    result.spectreThreshold = threshold;
    std::vector<float> envelope = RS::GetVolumeSegments(detection, threshold);
    RS::CleanVolumeSegments(envelope, threshold);
    result.volumeSegments = envelope;

    TrimInfo trim = RS::Trim(detection, envelope, threshold, 1);
    const int trimmedLength = trim.lengthSample;
    result.samplesData = std::move(trim.samples);
    // Nothing plays the detection copy: its clip would only hold a second copy of samplesData.
    trim.clip.reset();
    result.trim = std::move(trim);
    std::vector<float>().swap(detection);  // long; not needed any more
    if (trimmedLength <= 0) {
        // Nothing active survived the cleaning: there is no phrase to slice.
        return Refuse(std::move(result), kRoundErrorTooShort, "nothing usable was found");
    }

    const TrimInfo& t = *result.trim;
    std::vector<float> trimmedEnvelope = RS::GetSubSamplesLen(envelope, t.startSegment, t.lengthSegment);
    if (trimmedEnvelope.empty()) return Refuse(std::move(result), kRoundErrorTooShort, "empty envelope");
    result.volumeSegments = trimmedEnvelope;

    std::vector<float> original = RS::GetSubSamplesLen(kept, t.startSample, t.lengthSample);
    if (original.empty()) return Refuse(std::move(result), kRoundErrorTooShort, "empty trimmed original");
    std::vector<float>().swap(kept);
    RS::FadeInOut(original, Settings::sampleRate / 10);

    if (!RS::Slice(original, trimmedEnvelope, threshold, result.list_trimInfo)) {
        result.list_trimInfo.clear();
        return Refuse(std::move(result), kRoundErrorTooShort, "the phrase could not be sliced");
    }
    result.clip_Original = ReversedClip("Clip_Original", original);
    result.trimmedOriginal = std::move(original);
    return result;
}

SolveResult ProcessSolve(std::span<const float> raw, const TrimInfo& slice) {
    using RS = RecorderSignal;
    SolveResult result;
    const std::vector<float> kept = FiniteCopy(raw);  // never normalised
    std::vector<float> detection = RS::SetFilter_LP_HP(kept, 300, 1000);
    RS::NormalizeVolumeInPlace(detection);
    result.spectreThreshold = RS::GetVolumeThreshold(detection);
    result.volumeSegments = RS::GetVolumeSegments(detection, result.spectreThreshold);
    RS::CleanVolumeSegments(result.volumeSegments, result.spectreThreshold);

    result.trim = RS::Trim(detection, result.volumeSegments, result.spectreThreshold, 0);
    result.samplesData = result.trim.samples;
    result.empty = result.trim.lengthSample <= 0;

    std::vector<float> solve = RS::GetSubSamplesLen(kept, result.trim.startSample, result.trim.lengthSample);
    if (solve.empty()) solve = {0.f};
    RS::FadeInOut(solve, Settings::sampleRate / 20);

    const size_t left = size_t(std::max(slice.leftClippedSamples, 0));
    const size_t right = size_t(std::max(slice.rightClippedSamples, 0));
    result.solveSamples.assign(left, 0.f);
    result.solveSamples.insert(result.solveSamples.end(), solve.begin(), solve.end());
    result.solveSamples.insert(result.solveSamples.end(), right, 0.f);
    result.clip = AudioClip::FromSamples("name", result.solveSamples, Settings::sampleRate);
    return result;
}

FinalSolveResult JoinFinalSolve(std::span<const AudioClipPtr> clipsSolve, std::span<const TrimInfo> slices,
                                std::span<const float> pinkNoise) {
    FinalSolveResult result;
    if (clipsSolve.size() < slices.size()) {
        result.missingSlice = int(clipsSolve.size());
        result.error = "slice " + std::to_string(result.missingSlice) + " has no solve";
        return result;
    }
    std::vector<float> joined;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (!clipsSolve[i]) {
            result.missingSlice = int(i);
            result.error = "slice " + std::to_string(i) + " has no solve";
            return result;
        }
        const std::vector<float> solve = clipsSolve[i]->GetAll();
        joined.insert(joined.end(), solve.begin(), solve.end());
        joined.insert(joined.end(), size_t(std::max(slices[i].pauseRight, 0)), 0.f);
    }
    // The solves imitate reversed slices: reversing the whole brings the phrase back into forward order.
    std::vector<float> final = RecorderSignal::ReverseClip(joined);
    if (Settings::normalizeVolume) final = RecorderSignal::NormalizeVolume(final);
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
