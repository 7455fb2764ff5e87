// Sections, in order: the frame, gate and feature constants; the mel filter banks, the window and the DCT
// tables; the gate (GatedFrames) and the feature extraction (Extract: spectra, cepstra, deltas, per warp);
// distances (one frame, the banded warped path, a clip played backwards); the public extraction and
// distances; scores and stars; the round's anchors, a solve's score and the round's total.
#include "dsp/ImitationScore.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ImitationScore {
namespace {

constexpr int kFrameLength = 551;  // 25 ms at 22050 Hz
constexpr int kHop = 220;          // 10 ms
constexpr int kDeltaSpan = 2;
constexpr int kFftSize = 1024;
constexpr int kBins = kFftSize / 2 + 1;

// The gate: a frame counts when its level is within kGateRangeDb of the clip's loudest frame, above
// kGateFloorDb (dB of the mean square against full scale) and more than kGateNoiseMarginDb above the
// clip's noise (its 10th-percentile frame level; never closer than kGateNearestDb to the loudest), so
// that a room's hum before and after the words is dropped like digital silence. Quieter than the floor
// is silence, whatever the microphone's noise: a solve of background noise alone scores 0.
constexpr double kGateRangeDb = 45.0;
constexpr double kGateFloorDb = -55.0;
constexpr double kGateNoiseMarginDb = 6.0;
constexpr double kGateNearestDb = 10.0;
// Fewer frames than this between the gate's ends (50 ms) is a click, not speech.
constexpr int kMinFrames = 5;

// No bin counts below this much under the clip's loudest bin: clean speech then has the same floor in
// its pauses and quiet bands as speech over a little noise, instead of log values of almost nothing.
constexpr double kBinRangeDb = 50.0;
// Keeps a coefficient that hardly moves (a steady tone) from being blown up to the size of the others.
constexpr double kVarianceFloor = 1e-3;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The filter bank: kBands bands evenly spaced in mel from kLowHz to kHighHz. The low edge stays above
// the fundamental of most voices, so that the bands follow the vocal tract's resonances, not the pitch.
constexpr int kBands = 26;
constexpr double kLowHz = 250.0;
constexpr double kHighHz = 8000.0;
// The log spectrum is smoothed over +-4 bins (+-86 Hz) before the bank: the envelope, not the harmonics.
constexpr int kSmoothBins = 4;
// Frames within this of the clip's loudest set each coefficient's mean and spread (the speech, not the
// pauses between words).
constexpr double kSpeechRangeDb = 30.0;
// The warp factors of the solve's filter bank: kWarps factors evenly spaced in log from 1 / (1 + range)
// to 1 + range (a vocal tract or a pitch shift of up to about 400 cents either way).
constexpr int kWarps = 7;
constexpr double kWarpRange = 0.26;
// The warping band: +-20 % of the longer length around the diagonal.
constexpr double kBandFraction = 0.2;
// How many other slices of the round each anchor is measured against (the next ones in play order).
constexpr int kAnchorOthers = 8;

double HzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

// One filter bank: each band's first bin and weights (summing to 1: a band is a weighted mean of the
// smoothed log spectrum).
struct Bank {
    struct Band {
        int firstBin = 0;
        std::vector<float> weights;
    };
    std::vector<Band> bands;
};

// The bank of one warp factor: the solve's band edges at `warp` times the target's.
Bank MakeBank(double warp) {
    Bank bank;
    bank.bands.resize(size_t(kBands));
    const double lo = HzToMel(kLowHz), hi = HzToMel(kHighHz);
    std::vector<double> points(size_t(kBands) + 2);
    for (int p = 0; p < kBands + 2; ++p) {
        const double mel = lo + (hi - lo) * p / (kBands + 1);
        const double hz = 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
        points[size_t(p)] = std::min(hz * warp, kSampleRate / 2.0 - 1.0) * kFftSize / kSampleRate;
    }
    for (int b = 0; b < kBands; ++b) {
        Bank::Band& band = bank.bands[size_t(b)];
        const double left = points[size_t(b)], centre = points[size_t(b) + 1], right = points[size_t(b) + 2];
        band.firstBin = std::max(0, int(std::ceil(left)));
        double total = 0;
        for (int k = band.firstBin; k < kBins && k < right; ++k) {
            double w = k <= centre ? (k - left) / std::max(1e-9, centre - left)
                                   : (right - k) / std::max(1e-9, right - centre);
            w = std::max(w, 0.0);
            band.weights.push_back(float(w));
            total += w;
        }
        if (total <= 0) {
            band.firstBin = std::clamp(int(std::lround(centre)), 0, kBins - 1);
            band.weights = {1.f};
            total = 1;
        }
        for (float& w : band.weights) w = float(w / total);
    }
    return bank;
}

// The constant tables: the Hamming window, the filter bank of each warp factor and the DCT rows of
// c1..c12. Built once, read by every thread.
struct Tables {
    std::array<float, kFrameLength> window{};
    std::vector<double> warps;
    std::vector<Bank> banks;  // one per warp
    int unwarped = 0;         // the index of warp 1
    std::array<std::array<float, kBands>, kCepstra> dct{};

    Tables() {
        for (int n = 0; n < kFrameLength; ++n)
            window[size_t(n)] = float(0.54 - 0.46 * std::cos(2.0 * M_PI * n / (kFrameLength - 1)));
        // Warp factors evenly spaced in log from 1 / (1 + range) to 1 + range.
        for (int w = 0; w < kWarps; ++w)
            warps.push_back(std::pow(1.0 + kWarpRange, 2.0 * w / (kWarps - 1) - 1.0));
        unwarped = kWarps / 2;
        warps[size_t(unwarped)] = 1.0;
        for (double w : warps) banks.push_back(MakeBank(w));
        for (int c = 0; c < kCepstra; ++c)
            for (int b = 0; b < kBands; ++b)
                dct[size_t(c)][size_t(b)] =
                    float(std::sqrt(2.0 / kBands) * std::cos(M_PI * (c + 1) * (b + 0.5) / kBands));
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

std::span<const float> LongestPart(std::span<const float> samples) {
    return samples.first(std::min(samples.size(), size_t(kLongestClipSeconds * kSampleRate)));
}

struct FftFree {
    void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};

// The frames of the clip that the gate keeps: [first, last], or first > last when silent; the frame
// levels (dB) in `levels`.
std::pair<int, int> GatedFrames(std::span<const float> samples, int frameCount, std::vector<double>& levels) {
    levels.assign(static_cast<size_t>(frameCount), 0.0);
    double loudest = -std::numeric_limits<double>::infinity();
    for (int f = 0; f < frameCount; ++f) {
        const float* x = samples.data() + size_t(f) * kHop;
        double sum = 0;
        for (int n = 0; n < kFrameLength; ++n) sum += double(x[n]) * x[n];
        const double level = 10.0 * std::log10(sum / kFrameLength + 1e-20);
        levels[size_t(f)] = level;
        loudest = std::max(loudest, level);
    }
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + frameCount / 10, sorted.end());
    const double noise = sorted[size_t(frameCount / 10)];
    const double gate = std::max({kGateFloorDb, loudest - kGateRangeDb,
                                  std::min(noise + kGateNoiseMarginDb, loudest - kGateNearestDb)});
    int first = 0, last = frameCount - 1;
    while (first < frameCount && levels[size_t(first)] < gate) ++first;
    while (last >= first && levels[size_t(last)] < gate) --last;
    if (last - first + 1 < kMinFrames) return {1, 0};
    return {first, last};
}

// The features of the kept frames under the warp factors [firstWarp, lastWarp] of the tables.
std::vector<Features> Extract(std::span<const float> samples, int firstWarp, int lastWarp) {
    std::vector<Features> out(size_t(lastWarp - firstWarp + 1));
    samples = LongestPart(samples);
    if (samples.size() < size_t(kFrameLength)) return out;
    const int frameCount = 1 + int((samples.size() - kFrameLength) / kHop);
    // A sample that is not a number would spread through every frame it falls in: such a clip is not
    // a recording, and scores as silence.
    for (float s : samples)
        if (!std::isfinite(s)) return out;
    std::vector<double> levels;
    const auto [first, last] = GatedFrames(samples, frameCount, levels);
    if (first > last) return out;
    const int frames = last - first + 1;

    const Tables& t = GetTables();
    // The FFT's configuration holds its own work buffer: one per call, so that calls on several threads
    // never share one.
    std::unique_ptr<kiss_fftr_state, FftFree> fft(kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr));
    std::vector<float> frame(kFftSize, 0.f);
    std::vector<kiss_fft_cpx> spectrum(kBins);
    // The power spectra of every kept frame first: their floor depends on the loudest.
    std::vector<float> power(size_t(frames) * kBins);
    float loudestBin = 0;
    for (int f = 0; f < frames; ++f) {
        const float* x = samples.data() + size_t(first + f) * kHop;
        for (int n = 0; n < kFrameLength; ++n) frame[size_t(n)] = x[n] * t.window[size_t(n)];
        kiss_fftr(fft.get(), frame.data(), spectrum.data());
        float* p = power.data() + size_t(f) * kBins;
        for (int k = 0; k < kBins; ++k) {
            p[k] =
                spectrum[size_t(k)].r * spectrum[size_t(k)].r + spectrum[size_t(k)].i * spectrum[size_t(k)].i;
            loudestBin = std::max(loudestBin, p[k]);
        }
    }
    // The absolute part of the floor keeps a clip of almost nothing finite.
    const float floor = std::max(1e-12f, float(loudestBin * std::pow(10.0, -kBinRangeDb / 10.0)));
    // The log spectrum smoothed along frequency (a running mean over +-kSmoothBins) so that the bands
    // follow the envelope rather than the harmonics of the voice's pitch.
    std::vector<float> logSpectrum(kBins), sums(kBins + 1);
    std::vector<std::vector<float>> cepstra(out.size(), std::vector<float>(size_t(frames) * kCepstra));
    std::array<float, kBands> logBands{};
    for (int f = 0; f < frames; ++f) {
        const float* p = power.data() + size_t(f) * kBins;
        for (int k = 0; k < kBins; ++k) logSpectrum[size_t(k)] = std::log(std::max(p[k], floor));
        sums[0] = 0;
        for (int k = 0; k < kBins; ++k) sums[size_t(k) + 1] = sums[size_t(k)] + logSpectrum[size_t(k)];
        for (int k = 0; k < kBins; ++k) {
            const int a = std::max(0, k - kSmoothBins), b = std::min(kBins, k + kSmoothBins + 1);
            logSpectrum[size_t(k)] = (sums[size_t(b)] - sums[size_t(a)]) / float(b - a);
        }
        for (size_t w = 0; w < out.size(); ++w) {
            const Bank& bank = t.banks[size_t(firstWarp) + w];
            for (int b = 0; b < kBands; ++b) {
                const Bank::Band& band = bank.bands[size_t(b)];
                float e = 0;
                for (size_t i = 0; i < band.weights.size(); ++i)
                    e += band.weights[i] * logSpectrum[size_t(band.firstBin) + i];
                logBands[size_t(b)] = e;
            }
            float* c = cepstra[w].data() + size_t(f) * kCepstra;
            for (int k = 0; k < kCepstra; ++k) {
                float sum = 0;
                for (int b = 0; b < kBands; ++b) sum += t.dct[size_t(k)][size_t(b)] * logBands[size_t(b)];
                c[k] = sum;
            }
        }
    }
    // The frames that set the normalisation: the speech, not the pauses between words.
    double loudest = -1e30;
    for (int f = 0; f < frames; ++f) loudest = std::max(loudest, levels[size_t(first + f)]);
    std::vector<int> speech;
    for (int f = 0; f < frames; ++f)
        if (levels[size_t(first + f)] >= loudest - kSpeechRangeDb) speech.push_back(f);

    for (size_t w = 0; w < out.size(); ++w) {
        Features& o = out[w];
        const std::vector<float>& cep = cepstra[w];
        o.frames = frames;
        o.values.assign(size_t(frames) * kDims, 0.f);
        // Deltas over +-2 frames, the clip's end frames repeated beyond its ends.
        constexpr float kDeltaNorm = 2.f * (1 * 1 + 2 * 2);
        for (int f = 0; f < frames; ++f) {
            float* v = o.values.data() + size_t(f) * kDims;
            std::copy_n(cep.data() + size_t(f) * kCepstra, kCepstra, v);
            for (int k = 0; k < kCepstra; ++k) {
                float d = 0;
                for (int n = 1; n <= kDeltaSpan; ++n) {
                    const int ahead = std::min(f + n, frames - 1), behind = std::max(f - n, 0);
                    d += float(n) * (cep[size_t(ahead) * kCepstra + size_t(k)] -
                                     cep[size_t(behind) * kCepstra + size_t(k)]);
                }
                v[kCepstra + k] = d / kDeltaNorm;
            }
        }
        // Each coefficient's mean over the speech frames subtracted, then its spread over them divided
        // out: one voice swings its cepstra wider than another, and without the division the voice
        // counted more than the words (see kVarianceFloor).
        for (int k = 0; k < kDims; ++k) {
            double mean = 0;
            for (int f : speech) mean += o.values[size_t(f) * kDims + size_t(k)];
            mean /= double(speech.size());
            double variance = 0;
            for (int f : speech) {
                const double v = o.values[size_t(f) * kDims + size_t(k)] - mean;
                variance += v * v;
            }
            const float scale = float(1.0 / (std::sqrt(variance / double(speech.size())) + kVarianceFloor));
            for (int f = 0; f < frames; ++f) {
                float& v = o.values[size_t(f) * kDims + size_t(k)];
                v = float((v - mean) * scale);
            }
        }
    }
    return out;
}

// One minus the cosine of the angle between two frames: how the coefficients move together, whatever
// the size of their swing (measured against the Euclidean distance, it ranks imitations in another
// voice better).
float FrameDistance(const float* x, const float* y) {
    float xy = 0, xx = 0, yy = 0;
    for (int k = 0; k < kDims; ++k) {
        xy += x[k] * y[k];
        xx += x[k] * x[k];
        yy += y[k] * y[k];
    }
    if (xx <= 0.f || yy <= 0.f) return xx == yy ? 0.f : 1.f;
    return std::max(0.f, 1.f - xy / std::sqrt(xx * yy));
}

// The band of rows' columns: +-band of the longer length (at least one frame) around the diagonal
// scaled from (0, 0) to (n - 1, m - 1). A row's range never starts past the previous row's end + 1.
void Band(int n, int m, double fraction, std::vector<int>& lo, std::vector<int>& hi) {
    const double halfWidth = std::max(1.0, fraction * std::max(n, m));
    const double slope = n > 1 ? double(m - 1) / (n - 1) : 0.0;
    lo.resize(size_t(n));
    hi.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double centre = n > 1 ? i * slope : 0.0;
        lo[size_t(i)] = std::max(0, int(std::ceil(centre - halfWidth)));
        hi[size_t(i)] = std::min(m - 1, int(std::floor(centre + halfWidth)));
        if (i > 0) lo[size_t(i)] = std::min(lo[size_t(i)], hi[size_t(i) - 1] + 1);
    }
    lo[0] = 0;
    if (n == 1) hi[0] = m - 1;
    hi[size_t(n) - 1] = m - 1;
}

float WarpedPathCost(const Features& a, const Features& b) {
    const int n = a.frames, m = b.frames;
    std::vector<int> lo, hi;
    Band(n, m, kBandFraction, lo, hi);
    std::vector<float> prevCost(static_cast<size_t>(m), kInfinity), cost(static_cast<size_t>(m), kInfinity);
    std::vector<int> prevLen(static_cast<size_t>(m), 0), len(static_cast<size_t>(m), 0);
    for (int i = 0; i < n; ++i) {
        std::fill(cost.begin(), cost.end(), kInfinity);
        const float* x = a.Frame(i);
        for (int j = lo[size_t(i)]; j <= hi[size_t(i)]; ++j) {
            const float local = FrameDistance(x, b.Frame(j));
            if (i == 0 && j == 0) {
                cost[0] = local;
                len[0] = 1;
                continue;
            }
            // The diagonal first: on a tie it gives the shorter path.
            float best = kInfinity;
            int bestLen = 0;
            if (i > 0 && j > 0 && prevCost[size_t(j) - 1] < best) {
                best = prevCost[size_t(j) - 1];
                bestLen = prevLen[size_t(j) - 1];
            }
            if (i > 0 && prevCost[size_t(j)] < best) {
                best = prevCost[size_t(j)];
                bestLen = prevLen[size_t(j)];
            }
            if (j > 0 && cost[size_t(j) - 1] < best) {
                best = cost[size_t(j) - 1];
                bestLen = len[size_t(j) - 1];
            }
            cost[size_t(j)] = best + local;
            len[size_t(j)] = bestLen + 1;
        }
        std::swap(cost, prevCost);
        std::swap(len, prevLen);
    }
    const float total = prevCost[size_t(m) - 1];
    const int steps = prevLen[size_t(m) - 1];
    return steps > 0 ? total / float(steps) : kInfinity;
}

// The features of the clip played backwards, near enough: the frames in the other order, the deltas
// turned round.
Features Backwards(const Features& f) {
    Features out;
    out.frames = f.frames;
    out.values.resize(f.values.size());
    for (int i = 0; i < f.frames; ++i) {
        const float* from = f.Frame(f.frames - 1 - i);
        float* to = out.values.data() + size_t(i) * kDims;
        for (int k = 0; k < kCepstra; ++k) to[k] = from[k];
        for (int k = kCepstra; k < kDims; ++k) to[k] = -from[k];
    }
    return out;
}

}  // namespace

Features ExtractFeatures(std::span<const float> samples) {
    const Tables& t = GetTables();
    return std::move(Extract(samples, t.unwarped, t.unwarped).front());
}

WarpedFeatures ExtractWarpedFeatures(std::span<const float> samples) {
    const Tables& t = GetTables();
    WarpedFeatures w;
    w.warps = Extract(samples, 0, int(t.warps.size()) - 1);
    return w;
}

float Distance(const Features& a, const Features& b) {
    if (a.Silent() || b.Silent()) return kInfinity;
    // The same frames: exactly 0 (the cosine's rounding would leave a trace).
    if (a.frames == b.frames && a.values == b.values) return 0.f;
    return WarpedPathCost(a, b);
}

float WarpedDistance(const Features& target, const WarpedFeatures& solve) {
    float best = kInfinity;
    for (const Features& f : solve.warps) best = std::min(best, Distance(target, f));
    return best;
}

float ScoreFromRatio(float ratio) {
    if (std::isnan(ratio)) return 0.f;
    return 100.f * std::clamp((1.f - ratio) / 0.8f, 0.f, 1.f);
}

int Stars(float score) {
    if (!(score >= kOneStar)) return 0;
    if (score < kTwoStars) return 1;
    return score < kThreeStars ? 2 : 3;
}

RoundAnchors ComputeRoundAnchors(std::span<const std::span<const float>> reversedSlices,
                                 const std::function<void(int done, int count)>& progress) {
    RoundAnchors round;
    const int count = int(reversedSlices.size());
    round.targets.reserve(size_t(count));
    for (const std::span<const float> slice : reversedSlices) {
        round.targets.push_back(ExtractFeatures(slice));
        round.lengths.push_back(int(slice.size()));
    }
    round.anchors.assign(size_t(count), 0.f);
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        if (round.targets[size_t(i)].Silent()) continue;
        // The part of the slice that counts, forwards.
        const std::span<const float> slice = LongestPart(reversedSlices[size_t(i)]);
        const std::vector<float> forward(slice.rbegin(), slice.rend());
        const float forwardCost = WarpedDistance(round.targets[size_t(i)], ExtractWarpedFeatures(forward));
        // The next slices in play order as imitations of this one: measured as target j against slice i
        // warped (a warp of one side is about the inverse warp of the other), so that slice i's warped
        // features are made once, not once per other slice.
        const WarpedFeatures self = ExtractWarpedFeatures(slice);
        double sum = 0;
        int otherCount = 0;
        for (int step = 1; step < count && otherCount < kAnchorOthers; ++step) {
            const int j = (i + step) % count;
            if (round.targets[size_t(j)].Silent()) continue;
            sum += WarpedDistance(round.targets[size_t(j)], self);
            ++otherCount;
        }
        // A forward slice that the gate finds silent cannot happen (the same samples in the other
        // order); the guard keeps the anchor finite anyway.
        float anchor = std::isfinite(forwardCost) ? forwardCost : 0.f;
        if (otherCount > 0)
            anchor = anchor > 0 ? 0.5f * (anchor + float(sum / otherCount)) : float(sum / otherCount);
        round.anchors[size_t(i)] = anchor;
    }
    if (progress) progress(count, count);
    return round;
}

RoundAnchors ComputeRoundAnchors(std::span<const std::vector<float>> reversedSlices,
                                 const std::function<void(int done, int count)>& progress) {
    const std::vector<std::span<const float>> views(reversedSlices.begin(), reversedSlices.end());
    return ComputeRoundAnchors(std::span<const std::span<const float>>(views), progress);
}

RoundAnchors ComputeRoundAnchors(std::span<const TrimInfo> slices) {
    std::vector<std::span<const float>> samples;
    samples.reserve(slices.size());
    for (const TrimInfo& slice : slices) samples.emplace_back(slice.samples);
    return ComputeRoundAnchors(std::span<const std::span<const float>>(samples));
}

SliceScore ScoreSolve(const RoundAnchors& round, int index, std::span<const float> solve) {
    SliceScore s;
    s.index = index;
    s.cost = kInfinity;
    if (index < 0 || index >= round.Count() || round.targets[size_t(index)].Silent()) {
        s.silent = true;
        return s;
    }
    const WarpedFeatures features = ExtractWarpedFeatures(solve);
    if (features.Silent()) {
        s.silent = true;
        return s;
    }
    const Features& target = round.targets[size_t(index)];
    int bestWarp = 0;
    for (size_t w = 0; w < features.warps.size(); ++w) {
        const float d = Distance(target, features.warps[w]);
        if (d < s.cost) {
            s.cost = d;
            bestWarp = int(w);
        }
    }
    const float anchor = round.anchors[size_t(index)];
    float ratio = kInfinity;
    if (s.cost == 0.f) {
        ratio = 0.f;
    } else if (anchor > 0.f) {
        // The solve's own frames backwards under its best warp: the same voice in the wrong order.
        const float backwards = Distance(target, Backwards(features.warps[size_t(bestWarp)]));
        if (backwards > 0.f) ratio = std::sqrt((s.cost / anchor) * (s.cost / backwards));
    }
    s.score = ScoreFromRatio(ratio);
    s.stars = Stars(s.score);
    return s;
}

RoundTotal Total(const RoundAnchors& round, std::span<const SliceScore> scores) {
    RoundTotal total;
    double weighted = 0, weights = 0;
    for (const SliceScore& s : scores) {
        if (s.index < 0 || s.index >= round.Count()) continue;
        const double w = std::max(1, round.lengths[size_t(s.index)]);
        weighted += w * s.score;
        weights += w;
        ++total.scoredSlices;
    }
    if (weights > 0) total.score = float(weighted / weights);
    total.stars = Stars(total.score);
    return total;
}

}  // namespace ImitationScore
