// Audio device paths: how soon a captured sample is inside the reported write position, how soon a Play
// reaches the device, and what the per-frame copy of a 60-s capture and the mixing cost.
// The device benchmarks run SDL's disk driver at its real-time pace (one 512-sample buffer every 23.2 ms
// at 22050 Hz); see bench/README.md.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/CaptureBuffer.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/sdl/SdlAudio.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 22050;
constexpr size_t kBlock = SdlAudio::kBufferSamples;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void UseDiskDriver(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    {
        std::ofstream in(dir / "mic.raw", std::ios::binary);
        std::vector<float> noise(size_t(kRate) * 120, 0.25f);
        in.write(reinterpret_cast<const char*>(noise.data()), std::streamsize(noise.size() * sizeof(float)));
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir / "mic.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
}

// The capture callback's work (CaptureBuffer::Append of one device buffer) on a device thread, and the
// main thread spinning on the write position: time from the start of the callback's work to the main
// thread seeing the sample inside the position.
void BM_CaptureCallbackToPosition(benchmark::State& state) {
    CaptureBuffer buffer(size_t(60) * kRate, true);
    std::vector<float> block(kBlock, 0.5f);
    std::atomic<int> go{0};
    std::atomic<int64_t> startNs{0};
    std::atomic<bool> quit{false};
    std::thread device([&] {
        int seen = 0;
        while (!quit.load(std::memory_order_acquire)) {
            int g = go.load(std::memory_order_acquire);
            if (g == seen) continue;
            seen = g;
            startNs.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            buffer.Append(block.data(), block.size());
        }
    });
    for (auto _ : state) {
        const uint64_t before = buffer.TotalWritten();
        go.fetch_add(1, std::memory_order_release);
        while (buffer.TotalWritten() == before) {
        }
        const int64_t seenNs = Clock::now().time_since_epoch().count();
        state.SetIterationTime(double(seenNs - startNs.load(std::memory_order_relaxed)) * 1e-9);
    }
    quit = true;
    device.join();
    state.counters["buffer_ms"] = 1000.0 * double(kBlock) / kRate;
}
BENCHMARK(BM_CaptureCallbackToPosition)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Through SDL's real capture path: the step by which the reported position moves (a whole device buffer
// per callback, so a sample is inside the position as soon as its callback returns) and the time between
// steps.
void BM_SdlCapturePositionSteps(benchmark::State& state) {
    UseDiskDriver(std::filesystem::temp_directory_path() / "talomir-bench-audio");
    Log::SetEchoToStderr(false);
    SdlAudio::Install();
    const std::string device = Microphone::devices().front();
    Microphone::Start(device, true, 60, kRate);
    int last = Microphone::GetPosition(device);
    int maxStep = 0, steps = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int p;
        while ((p = Microphone::GetPosition(device)) == last)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        state.SetIterationTime(Seconds(Clock::now() - t0));
        maxStep = std::max(maxStep, p - last);
        ++steps;
        last = p;
    }
    state.counters["max_step_samples"] = maxStep;
    SdlAudio::Shutdown();
    Log::SetEchoToStderr(true);
}
BENCHMARK(BM_SdlCapturePositionSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Through SDL's real output: from Play to the end of the first callback that mixed the clip (the player's
// position leaves 0). Iterations start at random points of the device's period.
void BM_SdlPlayToFirstCallback(benchmark::State& state) {
    UseDiskDriver(std::filesystem::temp_directory_path() / "talomir-bench-audio");
    Log::SetEchoToStderr(false);
    HeadlessRuntime runtime;
    AudioSource* player = nullptr;
    runtime.Load([&](Scene& scene) { player = scene.CreateObject("Player")->AddComponent<AudioSource>(); });
    SdlAudio::Install();
    player->SetClip(AudioClip::FromSamples("tone", std::vector<float>(kRate, 0.1f), kRate));
    double worst = 0;
    int i = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i++ * 7919) % 46000));
        auto t0 = Clock::now();
        player->Play();
        while (player->timeSamples() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        double s = Seconds(Clock::now() - t0);
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        player->Stop();
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["buffer_ms"] = 1000.0 * double(SdlAudio::kOutputBufferSamples) / kRate;
    SdlAudio::Shutdown();
    Log::SetEchoToStderr(true);
}
BENCHMARK(BM_SdlPlayToFirstCallback)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The recorder's per-frame copy of the whole 60-s capture at 22050 Hz (1 323 000 samples).
void BM_Snapshot60s(benchmark::State& state) {
    CaptureBuffer buffer(size_t(60) * kRate, true);
    std::vector<float> copy(buffer.Size());
    for (auto _ : state) benchmark::DoNotOptimize(buffer.Snapshot(copy));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size() * sizeof(float)));
}
BENCHMARK(BM_Snapshot60s)->Unit(benchmark::kMicrosecond);

// One output callback: mixing N voices into a 512-sample buffer.
void BM_MixBuffer(benchmark::State& state) {
    AudioMixer mixer;
    mixer.SetClockDriven(false, 0);
    auto clip = std::make_shared<PlayBuffer>();
    clip->samples.assign(size_t(kRate) * 600, 0.01f);
    for (int v = 0; v < state.range(0); ++v) mixer.Play(mixer.CreateVoice(), clip, 0, 0.5f, 0);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        mixer.Mix(out.data(), int(kBlock), kRate);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
