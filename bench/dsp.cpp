// Benchmarks of the round's processing: a 60-s original, a 10-s solve and the final join, each reported
// per sample of its input (items/s). The input is synthetic speech-like audio: bursts of noise with a
// syllable-rate envelope separated by short pauses, at 22050 Hz.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/RoundProcessing.h"
#include "platform/Log.h"
#include "speech_like.h"

namespace {

constexpr int kRate = 22050;

using bench::SpeechLike;

// The game's start-up values.
const ProcessingParams kParams;

void Setup() {
    Log::SetEchoToStderr(false);
}

void BM_ProcessOriginal60s(benchmark::State& state) {
    Setup();
    const std::vector<float> raw = SpeechLike(60.f, 1);
    size_t slices = 0;
    for (auto _ : state) {
        OriginalResult r = ProcessOriginal(raw, float(raw.size()) / kRate, kParams);
        slices = r.list_trimInfo.size();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
    state.counters["slices"] = double(slices);
}
BENCHMARK(BM_ProcessOriginal60s)->Unit(benchmark::kMillisecond);

void BM_ProcessSolve10s(benchmark::State& state) {
    Setup();
    const std::vector<float> raw = SpeechLike(10.f, 2);
    TrimInfo slice;
    slice.leftClippedSamples = 2205;
    slice.rightClippedSamples = 4410;
    for (auto _ : state) {
        SolveResult s = ProcessSolve(raw, slice, kParams);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
BENCHMARK(BM_ProcessSolve10s)->Unit(benchmark::kMillisecond);

void BM_JoinFinalSolve(benchmark::State& state) {
    Setup();
    // The solves of a 60-s original: 30 solves of 2 s with 0.4-s pauses.
    std::vector<TrimInfo> slices(30);
    std::vector<AudioClipPtr> clips;
    size_t total = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        slices[i].pauseRight = i % 3 == 2 ? int(0.4f * kRate) : 0;
        clips.push_back(AudioClip::FromSamples("name", SpeechLike(2.f, uint32_t(10 + i)), kRate));
        total += size_t(clips.back()->samples() + slices[i].pauseRight);
    }
    const std::vector<float> noise = RecorderSignal::MakePinkNoise(3);
    for (auto _ : state) {
        FinalSolveResult f = JoinFinalSolve(clips, slices, noise, kParams);
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_JoinFinalSolve)->Unit(benchmark::kMillisecond);

void BM_MakePinkNoise(benchmark::State& state) {
    uint32_t seed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(RecorderSignal::MakePinkNoise(seed++));
    state.SetItemsProcessed(int64_t(state.iterations()) * RecorderSignal::kPinkNoiseLength);
}
BENCHMARK(BM_MakePinkNoise)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
