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
constexpr int kFftSize = 1024;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kBands = 26;
constexpr double kLowHz = 64.0;
constexpr double kHighHz = 8000.0;
constexpr int kDeltaSpan = 2;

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

// No band counts below this much under the clip's loudest band: clean speech then has the same floor in
// its pauses and quiet bands as speech over a little noise, instead of log values of almost nothing.
constexpr double kBandRangeDb = 50.0;
// Keeps a coefficient that hardly moves (a steady tone) from being blown up to the size of the others.
constexpr double kVarianceFloor = 1e-3;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

double HzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

// The constant tables: the Hamming window, the mel filter bank (each band's first bin and weights) and
// the DCT rows of c1..c12. Built once, read by every thread.
struct Tables {
    std::array<float, kFrameLength> window{};
    struct Band {
        int firstBin = 0;
        std::vector<float> weights;
    };
    std::array<Band, kBands> bands;
    std::array<std::array<float, kBands>, kCepstra> dct{};

    Tables() {
        for (int n = 0; n < kFrameLength; ++n)
            window[size_t(n)] = float(0.54 - 0.46 * std::cos(2.0 * M_PI * n / (kFrameLength - 1)));
        // kBands + 2 points evenly spaced in mel; band b rises from point b to b + 1 and falls to b + 2.
        const double lo = HzToMel(kLowHz), hi = HzToMel(kHighHz);
        std::array<double, kBands + 2> points{};
        for (int p = 0; p < kBands + 2; ++p) points[size_t(p)] = lo + (hi - lo) * p / (kBands + 1);
        for (int b = 0; b < kBands; ++b) {
            Band& band = bands[size_t(b)];
            band.firstBin = -1;
            for (int k = 0; k < kBins; ++k) {
                const double mel = HzToMel(double(k) * kSampleRate / kFftSize);
                double w = 0;
                if (mel > points[size_t(b)] && mel <= points[size_t(b) + 1])
                    w = (mel - points[size_t(b)]) / (points[size_t(b) + 1] - points[size_t(b)]);
                else if (mel > points[size_t(b) + 1] && mel < points[size_t(b) + 2])
                    w = (points[size_t(b) + 2] - mel) / (points[size_t(b) + 2] - points[size_t(b) + 1]);
                if (w <= 0) {
                    if (band.firstBin >= 0) break;
                    continue;
                }
                if (band.firstBin < 0) band.firstBin = k;
                band.weights.push_back(float(w));
            }
            if (band.firstBin < 0) band.firstBin = 0;
        }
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

struct FftFree {
    void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};

// The frames of the clip that the gate keeps: [first, last], or first > last when silent.
std::pair<int, int> GatedFrames(std::span<const float> samples, int frameCount) {
    std::vector<double> levels(static_cast<size_t>(frameCount));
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

}  // namespace

Features ExtractFeatures(std::span<const float> samples) {
    Features out;
    if (samples.size() < size_t(kFrameLength)) return out;
    const int frameCount = 1 + int((samples.size() - kFrameLength) / kHop);
    // A sample that is not a number would spread through every frame it falls in: such a clip is not
    // a recording, and scores as silence.
    for (float s : samples)
        if (!std::isfinite(s)) return out;
    const auto [first, last] = GatedFrames(samples, frameCount);
    if (first > last) return out;
    const int frames = last - first + 1;

    const Tables& t = GetTables();
    // The FFT's configuration holds its own work buffer: one per call, so that calls on several threads
    // never share one.
    std::unique_ptr<kiss_fftr_state, FftFree> fft(kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr));
    std::vector<float> frame(kFftSize, 0.f);
    std::vector<kiss_fft_cpx> spectrum(kBins);
    std::array<float, kBins> power{};
    std::array<float, kBands> logBands{};
    // The band energies of every kept frame first: their floor depends on the loudest.
    std::vector<float> bandEnergy(size_t(frames) * kBands);
    float loudestBand = 0;
    for (int f = 0; f < frames; ++f) {
        const float* x = samples.data() + size_t(first + f) * kHop;
        for (int n = 0; n < kFrameLength; ++n) frame[size_t(n)] = x[n] * t.window[size_t(n)];
        kiss_fftr(fft.get(), frame.data(), spectrum.data());
        for (int k = 0; k < kBins; ++k)
            power[size_t(k)] =
                spectrum[size_t(k)].r * spectrum[size_t(k)].r + spectrum[size_t(k)].i * spectrum[size_t(k)].i;
        for (int b = 0; b < kBands; ++b) {
            const Tables::Band& band = t.bands[size_t(b)];
            float e = 0;
            for (size_t w = 0; w < band.weights.size(); ++w)
                e += band.weights[w] * power[size_t(band.firstBin) + w];
            bandEnergy[size_t(f) * kBands + size_t(b)] = e;
            loudestBand = std::max(loudestBand, e);
        }
    }
    // The absolute part of the floor keeps a clip of almost nothing finite.
    const float bandFloor = std::max(1e-10f, float(loudestBand * std::pow(10.0, -kBandRangeDb / 10.0)));
    std::vector<float> cepstra(size_t(frames) * kCepstra);
    for (int f = 0; f < frames; ++f) {
        for (int b = 0; b < kBands; ++b)
            logBands[size_t(b)] = std::log(std::max(bandEnergy[size_t(f) * kBands + size_t(b)], bandFloor));
        float* c = cepstra.data() + size_t(f) * kCepstra;
        for (int k = 0; k < kCepstra; ++k) {
            float sum = 0;
            for (int b = 0; b < kBands; ++b) sum += t.dct[size_t(k)][size_t(b)] * logBands[size_t(b)];
            c[k] = sum;
        }
    }

    out.frames = frames;
    out.values.assign(size_t(frames) * kDims, 0.f);
    // Deltas over +-2 frames, the clip's end frames repeated beyond its ends.
    constexpr float kDeltaNorm = 2.f * (1 * 1 + 2 * 2);
    for (int f = 0; f < frames; ++f) {
        float* v = out.values.data() + size_t(f) * kDims;
        std::copy_n(cepstra.data() + size_t(f) * kCepstra, kCepstra, v);
        for (int k = 0; k < kCepstra; ++k) {
            float d = 0;
            for (int n = 1; n <= kDeltaSpan; ++n) {
                const int ahead = std::min(f + n, frames - 1), behind = std::max(f - n, 0);
                d += float(n) * (cepstra[size_t(ahead) * kCepstra + size_t(k)] -
                                 cepstra[size_t(behind) * kCepstra + size_t(k)]);
            }
            v[kCepstra + k] = d / kDeltaNorm;
        }
    }
    // Each coefficient's mean over the clip subtracted, then its spread over the clip divided out: one
    // voice swings its cepstra wider than another, and without the division the voice counted more
    // than the words (see kVarianceFloor).
    for (int k = 0; k < kDims; ++k) {
        double mean = 0;
        for (int f = 0; f < frames; ++f) mean += out.values[size_t(f) * kDims + size_t(k)];
        mean /= frames;
        double variance = 0;
        for (int f = 0; f < frames; ++f) {
            float& v = out.values[size_t(f) * kDims + size_t(k)];
            v -= float(mean);
            variance += double(v) * v;
        }
        const float scale = float(1.0 / (std::sqrt(variance / frames) + kVarianceFloor));
        for (int f = 0; f < frames; ++f) out.values[size_t(f) * kDims + size_t(k)] *= scale;
    }
    return out;
}

float Distance(const Features& a, const Features& b) {
    if (a.Silent() || b.Silent()) return kInfinity;
    const int n = a.frames, m = b.frames;
    // The band: +-10 % of the longer length (at least one frame) around the diagonal scaled from (0, 0)
    // to (n - 1, m - 1). A row's range never starts past the previous row's end + 1, so a path exists
    // even when the lengths differ a lot.
    const double halfWidth = std::max(1.0, 0.1 * std::max(n, m));
    const double slope = n > 1 ? double(m - 1) / (n - 1) : 0.0;
    std::vector<int> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double centre = n > 1 ? i * slope : 0.0;
        lo[size_t(i)] = std::max(0, int(std::ceil(centre - halfWidth)));
        hi[size_t(i)] = std::min(m - 1, int(std::floor(centre + halfWidth)));
        if (i > 0) lo[size_t(i)] = std::min(lo[size_t(i)], hi[size_t(i) - 1] + 1);
    }
    lo[0] = 0;
    if (n == 1) hi[0] = m - 1;
    hi[size_t(n) - 1] = m - 1;

    std::vector<float> prevCost(static_cast<size_t>(m), kInfinity), cost(static_cast<size_t>(m), kInfinity);
    std::vector<int> prevLen(static_cast<size_t>(m), 0), len(static_cast<size_t>(m), 0);
    for (int i = 0; i < n; ++i) {
        std::fill(cost.begin(), cost.end(), kInfinity);
        const float* x = a.Frame(i);
        for (int j = lo[size_t(i)]; j <= hi[size_t(i)]; ++j) {
            const float* y = b.Frame(j);
            float sum = 0;
            for (int k = 0; k < kDims; ++k) {
                const float d = x[k] - y[k];
                sum += d * d;
            }
            const float local = std::sqrt(sum);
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

float ScoreFromRatio(float ratio) {
    if (std::isnan(ratio)) return 0.f;
    return 100.f * std::clamp((1.f - ratio) / 0.8f, 0.f, 1.f);
}

int Stars(float score) {
    if (!(score >= kOneStar)) return 0;
    if (score < kTwoStars) return 1;
    return score < kThreeStars ? 2 : 3;
}

RoundAnchors ComputeRoundAnchors(std::span<const std::vector<float>> reversedSlices) {
    RoundAnchors round;
    const int count = int(reversedSlices.size());
    round.targets.reserve(size_t(count));
    for (const std::vector<float>& slice : reversedSlices) {
        round.targets.push_back(ExtractFeatures(slice));
        round.lengths.push_back(int(slice.size()));
    }
    round.anchors.assign(size_t(count), 0.f);
    for (int i = 0; i < count; ++i) {
        if (round.targets[size_t(i)].Silent()) continue;
        const std::vector<float>& slice = reversedSlices[size_t(i)];
        const std::vector<float> forward(slice.rbegin(), slice.rend());
        const float forwardCost = Distance(round.targets[size_t(i)], ExtractFeatures(forward));
        double others = 0;
        int otherCount = 0;
        for (int j = 0; j < count; ++j) {
            if (j == i || round.targets[size_t(j)].Silent()) continue;
            others += Distance(round.targets[size_t(i)], round.targets[size_t(j)]);
            ++otherCount;
        }
        // A forward slice that the gate finds silent cannot happen (the same samples in the other
        // order); the guard keeps the anchor finite anyway.
        float anchor = std::isfinite(forwardCost) ? forwardCost : 0.f;
        if (otherCount > 0)
            anchor = anchor > 0 ? 0.5f * (anchor + float(others / otherCount)) : float(others / otherCount);
        round.anchors[size_t(i)] = anchor;
    }
    return round;
}

RoundAnchors ComputeRoundAnchors(std::span<const TrimInfo> slices) {
    std::vector<std::vector<float>> samples;
    samples.reserve(slices.size());
    for (const TrimInfo& slice : slices) samples.push_back(slice.samples);
    return ComputeRoundAnchors(samples);
}

SliceScore ScoreSolve(const RoundAnchors& round, int index, std::span<const float> solve) {
    SliceScore s;
    s.index = index;
    s.cost = kInfinity;
    if (index < 0 || index >= round.Count() || round.targets[size_t(index)].Silent()) {
        s.silent = true;
        return s;
    }
    const Features features = ExtractFeatures(solve);
    if (features.Silent()) {
        s.silent = true;
        return s;
    }
    s.cost = Distance(round.targets[size_t(index)], features);
    const float anchor = round.anchors[size_t(index)];
    const float ratio = s.cost == 0.f ? 0.f : anchor > 0.f ? s.cost / anchor : kInfinity;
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
