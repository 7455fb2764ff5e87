// Benchmarks of the imitation score: one solve of 1.5 s against its slice (the anchors ready), the
// anchors of a 60-s round, and the anchors' time per slice in rounds of 40 and 2,500 slices (which must
// grow with the round, not its square: at 2,500 at most 1.5 times that at 40). The round is the processing's
// own slicing of synthetic speech-like audio (bursts of harmonics under a syllable-rate envelope with short
// pauses, 22050 Hz). Single-threaded: the scorer uses no threads of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/ImitationScore.h"
#include "dsp/RoundProcessing.h"
#include "platform/Log.h"

namespace {

constexpr int kRate = 22050;

std::vector<float> SpeechLike(float seconds, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(0.f, 1.f);
    std::vector<float> out(size_t(seconds * kRate), 0.f);
    size_t i = 0;
    while (i < out.size()) {
        const size_t word = size_t((0.6f + 0.8f * uniform(random)) * kRate);
        const double f0 = 90.0 + 120.0 * uniform(random);
        double phase = 0;
        for (size_t j = 0; j < word && i < out.size(); ++j, ++i) {
            const double t = double(j) / kRate;
            phase += 2 * M_PI * f0 * (1.0 + 0.3 * std::sin(2 * M_PI * 1.5 * t)) / kRate;
            const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t);
            out[i] = float(0.2 * syllable *
                           (std::sin(phase) + 0.6 * std::sin(3 * phase) + 0.3 * (2 * uniform(random) - 1)));
        }
        i += size_t(0.4f * kRate);  // pause
    }
    return out;
}

const OriginalResult& Round60s() {
    static const OriginalResult round = [] {
        Log::SetEchoToStderr(false);
        const std::vector<float> raw = SpeechLike(60.f, 1);
        return ProcessOriginal(raw, 60.f, ProcessingParams{},
                               OriginalOutputs{.detection = false, .clips = false});
    }();
    return round;
}

void BM_RoundAnchors60s(benchmark::State& state) {
    const OriginalResult& round = Round60s();
    for (auto _ : state) {
        ImitationScore::RoundAnchors anchors = ImitationScore::ComputeRoundAnchors(round.list_trimInfo);
        benchmark::DoNotOptimize(anchors.anchors.data());
    }
    state.counters["slices"] = double(round.list_trimInfo.size());
}
BENCHMARK(BM_RoundAnchors60s)->Unit(benchmark::kMillisecond);

void BM_ScoreSolve1_5s(benchmark::State& state) {
    const OriginalResult& round = Round60s();
    const ImitationScore::RoundAnchors anchors = ImitationScore::ComputeRoundAnchors(round.list_trimInfo);
    // The slice nearest 1.5 s, and an imitation of 1.5 s made of other speech-like audio.
    int index = 0;
    for (int i = 0; i < anchors.Count(); ++i)
        if (std::abs(anchors.lengths[size_t(i)] - 3 * kRate / 2) <
            std::abs(anchors.lengths[size_t(index)] - 3 * kRate / 2))
            index = i;
    const std::vector<float> solve = SpeechLike(1.5f, 2);
    for (auto _ : state) {
        const ImitationScore::SliceScore s = ImitationScore::ScoreSolve(anchors, index, solve);
        benchmark::DoNotOptimize(s.score);
    }
    state.counters["target_s"] = double(anchors.lengths[size_t(index)]) / kRate;
}
BENCHMARK(BM_ScoreSolve1_5s)->Unit(benchmark::kMillisecond);

// A round of `count` slices of 0.5 to 1.3 s, each one word of speech-like audio of its own.
std::vector<std::vector<float>> ManySlices(int count) {
    std::vector<std::vector<float>> slices;
    slices.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::vector<float> word = SpeechLike(0.5f + 0.2f * float(i % 5), uint32_t(100 + i));
        // The generator's pause after the word is left out.
        word.resize(std::min(word.size(), size_t((0.5f + 0.2f * float(i % 5)) * kRate)));
        slices.push_back(std::move(word));
    }
    return slices;
}

void BM_RoundAnchorsPerSlice(benchmark::State& state) {
    const std::vector<std::vector<float>> slices = ManySlices(int(state.range(0)));
    for (auto _ : state) {
        ImitationScore::RoundAnchors anchors = ImitationScore::ComputeRoundAnchors(slices);
        benchmark::DoNotOptimize(anchors.anchors.data());
    }
    // Seconds per slice (printed with a milli prefix): the inverse of the slices' rate.
    state.counters["s_per_slice"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundAnchorsPerSlice)->Arg(40)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
