#include "dsp/RecorderSignalExtra.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/AudioCompressor.h"
#include "platform/Log.h"
#include "platform/Random.h"

std::vector<float> RecorderSignalExtra::IncreaseVolume(std::span<const float> samples,
                                                       const ProcessingParams& params) {
    const size_t half = size_t(std::max(params.sampleRate / 2, 1));
    std::vector<float> peaks;
    for (size_t start = 0; start < samples.size(); start += half) {
        const size_t end = std::min(samples.size(), start + half);
        float peak = 0;
        for (size_t i = start; i < end; ++i) peak = std::max(peak, std::fabs(samples[i]));
        peaks.push_back(peak);
    }
    std::sort(peaks.begin(), peaks.end());
    const int count = int(peaks.size());
    const int index = count == 0 ? 0 : std::min(int(std::ceil(float(count) * 0.7f)), count - 1);
    Log::Info("list_TempSegments: " + std::to_string(count) + "   val: " + std::to_string(index));
    std::vector<float> out(samples.begin(), samples.end());
    if (count == 0) return out;
    const float ref = peaks[size_t(index)];
    // A silent reference would divide by 0 and turn every sample into +-1 or NaN.
    if (!(ref > 0) || !std::isfinite(ref)) return out;
    for (size_t i = 0; i < out.size(); ++i) {
        const float x = samples[i];
        out[i] = (x >= 0 ? 1.f : -1.f) * std::min(std::fabs(x) / ref, 1.f);
    }
    return out;
}

std::vector<float> RecorderSignalExtra::GetVolumeSegments2(std::span<const float> samples,
                                                           const ProcessingParams& params) {
    const int W = std::max(1, params.samplesWindowSize);
    const size_t n = samples.size() / size_t(W);
    std::vector<float> env(n, 0.f);
    bool rising = false;
    for (size_t k = 0; k < n; ++k) {
        const float* x = samples.data() + k * size_t(W);
        int count = 0;
        float peak = 0;
        for (int j = 0; j < W - 1; ++j) {
            const bool up = x[j + 1] > x[j] + 0.002f;
            const bool down = x[j + 1] < x[j];
            if (up && !rising) ++count;
            rising = (up || rising) && !down;
            peak = std::max(peak, std::fabs(x[j]));
        }
        env[k] = peak * (float(count) / float(W));
    }
    return NormalizeVolume(env);
}

std::vector<float> RecorderSignalExtra::GetVolumeSegments3(std::span<const float> samples,
                                                           const ProcessingParams& params) {
    const int W = std::max(1, params.samplesWindowSize);
    const size_t n = samples.size() / size_t(W);
    std::vector<float> env(n, 0.f);
    for (size_t k = 0; k < n; ++k) {
        float peak = 0;
        for (int j = 0; j < W; ++j) peak = std::max(peak, std::fabs(samples[k * size_t(W) + size_t(j)]));
        env[k] = peak;
    }
    return NormalizeVolume(env);
}

float RecorderSignalExtra::GetVolumeThreshold2(std::span<const float> samples, float factor, int stepNum,
                                               float spectreThreshold, const ProcessingParams& params,
                                               std::vector<float>* runLevels) {
    const std::vector<float> c = NormalizeVolume(AudioCompressor::CompressAudio(samples, 0.5f, 1.f));
    const size_t third = size_t(std::max(params.sampleRate / 3, 1));
    const size_t runs = c.size() / third;
    std::vector<float> levels(runs, 0.f);
    for (size_t r = 0; r < runs; ++r) {
        double sum = 0;
        for (size_t i = 0; i < third; ++i) sum += std::fabs(c[r * third + i]);
        levels[r] = float(sum / double(third));
    }
    if (runLevels) *runLevels = levels;
    float v;
    if (levels.size() < 2) {
        Log::Warning("GetVolumeThreshold2: " + std::to_string(levels.size()) +
                     " runs of a third of a second, two needed; the lowest threshold is used");
        v = 0.009f;
    } else {
        std::vector<float> sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        v = std::clamp(sorted[1] * factor, 0.009f, 0.025f);
    }
    return stepNum != 0 ? std::max(v, spectreThreshold) : v;
}

std::vector<float> RecorderSignalExtra::CleanArtefacts(std::span<const float> volSegments, int iterations) {
    const size_t n = volSegments.size();
    if (n < 2) {
        Log::Warning("CleanArtefacts: an envelope of " + std::to_string(n) + " values has no neighbours");
        return std::vector<float>(volSegments.begin(), volSegments.end());
    }
    std::vector<float> src(volSegments.begin(), volSegments.end());
    std::vector<float> out(n, 0.f);
    for (int pass = 0; pass < iterations; ++pass) {
        out[0] = src[0] > 2 * src[1] ? src[1] : src[0];
        out[n - 1] = src[n - 1] > 2 * src[n - 2] ? src[n - 2] : src[n - 1];
        for (size_t k = 1; k + 1 < n; ++k) {
            out[k] = src[k];
            // The lower neighbour replaces the spike: 0.1, 0.5, 0.2 becomes 0.1, 0.1, 0.2.
            if (src[k] > src[k - 1] + src[k + 1]) out[k] = std::min(src[k - 1], src[k + 1]);
        }
        src = out;
    }
    return out;
}

std::vector<float> RecorderSignalExtra::DeleteSilence(std::span<const float> samples) {
    constexpr float kSilence = 0.0001f;
    size_t first = 0;
    while (first < samples.size() && !(std::fabs(samples[first]) > kSilence)) ++first;
    // An empty buffer also leaves here, before size() - 1 could wrap around.
    if (first == samples.size()) return std::vector<float>(samples.begin(), samples.end());
    // The scan from the end stops at index 1 (so a lone sound at index 0 keeps the buffer's first sample).
    size_t last = samples.size() - 1;
    while (last >= 1 && !(std::fabs(samples[last]) > kSilence)) --last;
    if (last < first) return {};
    return std::vector<float>(samples.begin() + std::ptrdiff_t(first),
                              samples.begin() + std::ptrdiff_t(last + 1));
}

std::vector<float> RecorderSignalExtra::GenerateComfortNoise(int samplesLength, float volume) {
    // A negative length gives an empty buffer instead of converting to a huge size.
    std::vector<float> out(size_t(std::max(samplesLength, 0)));
    for (float& v : out) v = Random::value() * volume;
    return out;
}

std::vector<float> RecorderSignalExtra::HannFilter(std::span<const float> src, int iterations) {
    std::vector<float> out(src.begin(), src.end());
    const size_t n = src.size();
    if (iterations < 1 || n < 3) return out;
    for (size_t j = 1; j + 1 < n; ++j) out[j] = 0.25f * src[j - 1] + 0.5f * src[j] + 0.25f * src[j + 1];
    out[0] = out[1];
    out[n - 1] = out[n - 2];
    for (int pass = 1; pass < iterations; ++pass) {
        // out[j - 1] already holds this pass's value, so the result leans to one side: 1, 1, 2, 1,
        // 1 gives 1.25, 1.5625, 1.140625 inside, where a separate buffer would give 1.25, 1.5,
        // 1.25.
        for (size_t j = 1; j + 1 < n; ++j) out[j] = 0.25f * out[j - 1] + 0.5f * out[j] + 0.25f * out[j + 1];
        out[0] = out[1];
        out[n - 1] = out[n - 2];
    }
    return out;
}

std::vector<float> RecorderSignalExtra::HPF(std::span<const float> samples) {
    const std::vector<float> smooth = HannFilter(samples, 50);
    std::vector<float> out(samples.size());
    // The smoothing weights sum to 1, so a constant level cancels out. Below three samples the
    // smoothed copy equals the input, and finite samples all become 0.
    for (size_t i = 0; i < samples.size(); ++i) out[i] = samples[i] - smooth[i];
    return out;
}
