// Sub-ranges, filters, levels, envelope and fades of RecorderSignal. Trimming and slicing are in
// RecorderSlice.cpp, the pink-noise table in RecorderNoise.cpp.
#include "dsp/RecorderSignal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/HighPassFilter.h"
#include "dsp/LowPassFilter.h"
#include "platform/JobRunner.h"
#include "platform/Log.h"
#include "util/Ease.h"
#include "util/ExtensionMethod.h"

namespace {

// Copies len values from `from`; positions outside `samples` stay 0 and give one error line.
std::vector<float> CopyRange(std::span<const float> samples, int from, int len, const char* overflowLine) {
    const int64_t n = int64_t(samples.size());
    if (from >= 0 && int64_t(from) + len <= n)
        return std::vector<float>(samples.begin() + from, samples.begin() + from + len);
    std::vector<float> out(size_t(len), 0.f);
    // The part of [from, from + len) inside the buffer; everything else stays 0.
    const int64_t begin = std::max<int64_t>(from, 0);
    const int64_t end = std::min<int64_t>(int64_t(from) + len, n);
    if (begin < end) std::copy(samples.begin() + begin, samples.begin() + end, out.begin() + (begin - from));
    if (from < 0 || int64_t(from) + len > n) Log::Error(overflowLine);
    return out;
}

// The largest absolute value; 0 for no values, and NaN values are passed over. Eight running maxima side
// by side: a single one is a chain of dependent steps that the compiler may not reorder for floats, and
// these loops run over whole recordings. The maximum is the same whatever the order.
float PeakAbs(std::span<const float> samples) {
    constexpr size_t kLanes = 8;
    float lanes[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= samples.size(); i += kLanes)
        for (size_t k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], std::fabs(samples[i + k]));
    for (; i < samples.size(); ++i) lanes[0] = std::max(lanes[0], std::fabs(samples[i]));
    return *std::max_element(lanes, lanes + kLanes);
}

}  // namespace

std::vector<float> RecorderSignal::GetSubSamplesLen(std::span<const float> samples, int from, int len) {
    if (len <= 0) {
        Log::Error("Length less then 1   |   from: " + std::to_string(from) + "; len:" + std::to_string(len) +
                   ";");
        return {0.f};
    }
    return CopyRange(samples, from, len, "GetSubSamplesLen ERROR! OUT of samples array!");
}

std::vector<float> RecorderSignal::GetSubSamples(std::span<const float> samples, int from, int to) {
    if (from < 0 || to < 0 || int64_t(to) - int64_t(from) < 1) {
        Log::Error("Length less then 1   |   from: " + std::to_string(from) + "; to:" + std::to_string(to) +
                   ";");
        return {0.f};
    }
    return CopyRange(samples, from, to - from, "GetSubSamples ERROR! OUT of samples array!");
}

std::vector<float> RecorderSignal::TakeRecording(std::span<const float> captureCopy, int recStartSample,
                                                 int recStopSample) {
    // The first L samples of the copy rotated left by recStartSample, without rotating the whole copy:
    // only the recording's own samples are copied (in two pieces when it runs across the end).
    const int64_t n = int64_t(captureCopy.size());
    int64_t len = 0;
    int64_t start = 0;
    if (n > 0) {
        len = (int64_t(recStopSample) - int64_t(recStartSample)) % n;
        if (len < 0) len += n;
        start = int64_t(recStartSample) % n;
        if (start < 0) start += n;
    }
    if (len < 1) return GetSubSamplesLen(captureCopy, 0, int(len));
    std::vector<float> out(static_cast<size_t>(len));
    const int64_t first = std::min(len, n - start);
    std::copy_n(captureCopy.begin() + start, first, out.begin());
    std::copy_n(captureCopy.begin(), len - first, out.begin() + first);
    return out;
}

std::vector<float> RecorderSignal::SetFilter_LP_HP(std::span<const float> samples, float freqLow,
                                                   float freqHigh) {
    // The rate is the fixed 22050 Hz and q is 1 (not the filters' default 0.707).
    HighPassFilter high(22050.f, freqHigh, 1.f);
    LowPassFilter low(22050.f, freqLow, 1.f);
    const size_t n = samples.size();
    std::vector<float> out(n);
    if (n == 0) return out;
    // The low-pass runs one sample behind the high-pass in the same loop: each filter still sees its
    // whole input in order (the same results as two passes), and the two feedback chains overlap.
    float pending = high.Filter(samples[0]);
    for (size_t i = 1; i < n; ++i) {
        const float next = high.Filter(samples[i]);
        out[i - 1] = low.Filter(pending);
        pending = next;
    }
    out[n - 1] = low.Filter(pending);
    return out;
}

std::vector<float> RecorderSignal::SetEQFilter(FilterData& filterData, std::span<const float> samples,
                                               float /*freqLow*/, float /*freqHigh*/) {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float a = FilterData::filter(samples[i], filterData.Low26);
        out[i] = FilterData::filter(a, filterData.High1);
    }
    return out;
}

std::vector<float> RecorderSignal::ReverseClip(std::span<const float> samples) {
    return std::vector<float>(samples.rbegin(), samples.rend());
}

std::vector<float> RecorderSignal::NormalizeVolume(std::span<const float> samples) {
    std::vector<float> out(samples.begin(), samples.end());
    NormalizeVolumeInPlace(out);
    return out;
}

void RecorderSignal::NormalizeVolumeInPlace(std::span<float> samples) {
    if (samples.empty()) return;
    // A NaN first value has always made the peak NaN; any other NaN is passed over.
    if (std::isnan(samples[0])) return;
    const float peak = PeakAbs(samples);
    // An all-zero buffer has no scale; a non-finite peak would turn every value into NaN or 0.
    if (!(peak > 0.f) || !std::isfinite(peak)) return;
    const float scale = 1.f / peak;
    for (float& v : samples) v = scale * v;
}

float RecorderSignal::GetVolumeThreshold(std::span<const float> samples, const ProcessingParams& params) {
    const size_t W = size_t(std::max(1, params.samplesWindowSize));
    const size_t n = samples.size() / W;
    float smallest = 1.f;
    for (size_t k = 0; k < n; ++k) {
        float p = PeakAbs(samples.subspan(k * W, W));
        if (p < 0.0001f) p = 1.f;
        smallest = std::min(smallest, p);
    }
    // The minimum of the sorted peaks, without sorting. No window at all: the cap.
    return std::min(smallest, 0.005f);
}

namespace {

// The envelope values of windows [from, to) into env[from, to), entering window `from` with the flag
// `rising`. A step compares two neighbouring samples of one window, never across a window's end.
void EnvelopeWindows(std::span<const float> samples, int W, float t, size_t from, size_t to, bool rising,
                     float* env) {
    for (size_t k = from; k < to; ++k) {
        const float* x = samples.data() + k * size_t(W);
        int count = 0;
        float peak = 0.f;
        float d = std::fabs(x[0]);
        // Written without branches (speech makes the up and down tests unpredictable); the same order as
        // the rule: an up-swing counts only when not already rising and sets the flag, a fall clears it.
        for (int j = 0; j < W - 1; ++j) {
            const float c = std::fabs(x[j + 1]);
            const bool up = c > d + t;
            const bool down = c < d - t;
            count += int(up & !rising);
            rising = (up | rising) & !down;
            peak = std::max(peak, d);
            d = c;
        }
        env[k] = peak * (float(count) / float(W));
    }
}

// The flag the windows before `window` leave behind. Each step sets it on an up-swing and clears it on a
// fall (a step that is both clears it) and leaves it alone otherwise, so the last step that is either
// decides it; with no such step it was never set. Found by scanning back from the boundary, which in
// speech stops within a few samples; in a long digital silence it runs back to the last sound, skipping
// each silent window at once (with a threshold of 0 or more, a window of zeros has no such step).
bool RisingBefore(std::span<const float> samples, int W, float t, size_t window) {
    for (size_t k = window; k-- > 0;) {
        const float* x = samples.data() + k * size_t(W);
        if (t >= 0.f && PeakAbs(std::span<const float>(x, size_t(W))) == 0.f) continue;
        for (int j = W - 2; j >= 0; --j) {
            const float d = std::fabs(x[j]);
            const float c = std::fabs(x[j + 1]);
            const bool up = c > d + t;
            const bool down = c < d - t;
            if (up || down) return !down;
        }
    }
    return false;
}

}  // namespace

std::vector<float> RecorderSignal::GetVolumeSegments(std::span<const float> samples, float threshold,
                                                     const ProcessingParams& params) {
    const int W = std::max(1, params.samplesWindowSize);
    const size_t n = samples.size() / size_t(W);
    std::vector<float> env(n, 0.f);
    // The flag is carried across windows on purpose. The loop is bound by that flag's chain of steps, one
    // sample after the other, so a long recording's windows are computed in pieces on a few threads (a
    // parallel loop of the shared runner): each piece starts from the flag the windows before it leave,
    // which RisingBefore finds without them. The pieces are taken in turn from a counter, so a thread that
    // starts late just takes fewer. Each piece writes only its own values. Shorter buffers (a solve, the
    // tests) are not worth a thread.
    constexpr size_t kPieceWindows = 50;
    constexpr size_t kSplitWindows = 200;
    constexpr unsigned kMostThreads = 4;
    if (n < kSplitWindows) {
        EnvelopeWindows(samples, W, threshold, 0, n, false, env.data());
        return NormalizeVolume(env);
    }
    const size_t pieces = (n + kPieceWindows - 1) / kPieceWindows;
    JobRunner::Shared().ParallelFor(pieces, kMostThreads, [&](size_t piece) {
        const size_t from = piece * kPieceWindows;
        const bool rising = from > 0 && RisingBefore(samples, W, threshold, from);
        EnvelopeWindows(samples, W, threshold, from, std::min(n, from + kPieceWindows), rising, env.data());
    });
    return NormalizeVolume(env);
}

std::vector<float>& RecorderSignal::CleanVolumeSegments(std::vector<float>& env, float threshold) {
    const int n = int(env.size());
    int runStart = 0, runLen = 0, quietBefore = 0, quietAfter = 0;
    for (int i = 0; i < n; ++i) {
        if (env[size_t(i)] > threshold) {
            if (runLen == 0) runStart = i;
            ++runLen;
        } else if (runLen == 0 || runLen >= 3) {
            runLen = 0;
            ++quietBefore;
        } else {
            ++quietAfter;
            const bool aloneBefore = quietBefore > 3 || i <= 4;
            const bool aloneAfter = quietAfter > 3 || i == n - 1;
            if (aloneBefore && aloneAfter) {
                Log::Info("sID: " + std::to_string(i));
                for (int k = 0; k < runLen; ++k) env[size_t(std::clamp(runStart + k, 0, n - 1))] = 0.f;
                runLen = 0;
                quietBefore = 0;
                quietAfter = 0;
            }
        }
    }
    return env;
}

void RecorderSignal::FadeInOut(std::span<float> samples, int fadeLen) {
    const int64_t len = int64_t(samples.size());
    if (int64_t(fadeLen) >= len) return;
    FadeInVolume(samples, 0, fadeLen);
    FadeOutVolume(samples, int(len - fadeLen), int(len));
}

namespace {

bool FadeRangeOk(std::span<float> samples, int src, int dest, const char* what) {
    if (dest - src <= 0) return false;
    if (src < 0 || size_t(dest) > samples.size()) {
        Log::Error(std::string(what) + ": range " + std::to_string(src) + ".." + std::to_string(dest) +
                   " lies outside the buffer of " + std::to_string(samples.size()) + " samples");
        return false;
    }
    return true;
}

}  // namespace

void RecorderSignal::FadeInVolume(std::span<float> samples, int src, int dest) {
    if (!FadeRangeOk(samples, src, dest, "FadeInVolume")) return;
    const int m = dest - src;
    for (int i = 0; i < m; ++i) samples[size_t(src + i)] *= Ease::InCubic(float(i) / float(m));
}

void RecorderSignal::FadeOutVolume(std::span<float> samples, int src, int dest) {
    if (!FadeRangeOk(samples, src, dest, "FadeOutVolume")) return;
    const int m = dest - src;
    for (int i = 0; i < m; ++i) samples[size_t(src + i)] *= 1.f - Ease::InCubic(float(i) / float(m));
}
