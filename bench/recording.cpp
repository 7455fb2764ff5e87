// Figures of the recorder on the headless runtime (virtual clock, headless microphone fed with synthetic
// speech-like audio: noise bursts with a syllable-rate envelope and 0.4-s pauses, 22050 Hz):
// - BM_RecorderFrame: the recorder's per-frame work (bringing the capture copy up to date and finding the
//   newest sample) over one minute of frames at 60 fps with the capture buffer of a 60-s round, the
//   buffer's wrap included; the worst frame is reported beside the mean. The microphone's own delivery
//   (the device's work, done on the main thread by the headless backend) is left out of the time.
// - BM_CaptureCopy: one plain copy of that buffer (what a whole copy each frame would cost).
// - BM_StopOriginal60s: the frame in which the automatic stop ends a 60-s original (taking it out and
//   starting its processing on a helper thread), i.e. the time from the stop to the next frame; beside it
//   the worst frame that takes the result (strips, solve row, camera, menu) and the wall time from the stop
//   to the result.
// - BM_RoundHeap60s: the heap a whole 60-s round adds (capture and working buffers, original, solves,
//   final solve, strips with their level textures) against the audio those buffers hold.
// - BM_RoundScoreFrame60s: the round scorer's per-frame work through a whole 60-s round: the frame that
//   takes up the new round (copying its slices for the helper thread) is the time; beside it the worst of
//   all its frames and the wall times from the slices to their anchors and from the last solve to its
//   score (both computed on the helper thread while the frames go on).
// See bench/README.md, section "Recorder".
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "display/Spectre.h"
#include "display/TrackView.h"
#include "platform/AudioSource.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "recording/Recorder.h"
#include "recording/RoundScore.h"
#include "recording/Timer.h"
#include "scene/RoundPresenter.h"
#include "speech_like.h"
#include "ui/Menu.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace {

constexpr int kRate = 22050;
constexpr const char* kMic = "Headless Microphone";

using bench::SpeechLike;

size_t HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The scene of a round: Globals, the canvas, the timer, the menu, the player, the track view (unless
// `display` is false) and the recorder, on the headless microphone.
struct Round {
    HeadlessRuntime rt{1.f / 60.f};
    HeadlessMicrophone* mic = nullptr;
    Recorder* recorder = nullptr;
    RoundScore* score = nullptr;
    size_t heapBeforeStart = 0;

    explicit Round(bool display, bool scored = false) {
        Log::SetEchoToStderr(false);
        Prefs::Reset();
        mic = &HeadlessMicrophone::Install();
        rt.Load([&](Scene& s) {
            s.CreateObject("Globals")->AddComponent<Globals>();
            GameObject* canvas = s.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            s.CreateObject("Timer", canvas)->AddComponent<Timer>();
            Menu* menu = s.CreateObject("Menu", canvas)->AddComponent<Menu>();
            auto* player = s.CreateObject("Audio")->AddComponent<AudioSource>();
            if (display) TrackView::Build(s);
            recorder = s.CreateObject("Recorder")->AddComponent<Recorder>();
            recorder->aSrc = player;
            RoundPresenter::Bind(*recorder, menu);
            if (scored) score = s.CreateObject("Score")->AddComponent<RoundScore>();
        });
        heapBeforeStart = HeapInUse();
        rt.Step();
        rt.RunUntil([&] { return recorder->isMicrophoneInitialized; }, 200);
    }
    ~Round() {
        rt.scene().Teardown();
        Microphone::EndAll();
    }
};

void BM_RecorderFrame(benchmark::State& state) {
    Round round(false);
    round.mic->Feed(kMic, SpeechLike(200.f, 3));
    // Half a loop first, so the minute measured runs across the buffer's wrap.
    round.rt.StepSeconds(30.f);
    // The recorder's frame is timed alone: the scene steps the rest.
    round.recorder->SetEnabled(false);
    double worst = 0;
    int wraps = 0, previous = 0;
    for (auto _ : state) {
        round.rt.Step();
        Microphone::GetPosition(kMic);  // the device's delivery of this frame, not timed
        const auto t0 = std::chrono::steady_clock::now();
        round.recorder->Update();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s);
        if (round.recorder->micPosition < previous) ++wraps;
        previous = round.recorder->micPosition;
    }
    state.counters["worst_frame_us"] = worst * 1e6;
    state.counters["wraps"] = wraps;
}
BENCHMARK(BM_RecorderFrame)->UseManualTime()->Iterations(60 * 60)->Unit(benchmark::kMicrosecond);

void BM_CaptureCopy(benchmark::State& state) {
    const size_t n = size_t(61 * kRate);
    std::vector<float> capture = SpeechLike(61.f, 4), copy(n);
    capture.resize(n);
    for (auto _ : state) {
        std::copy(capture.begin(), capture.end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n * sizeof(float)));
}
BENCHMARK(BM_CaptureCopy)->Unit(benchmark::kMicrosecond);

void BM_StopOriginal60s(benchmark::State& state) {
    Round round(true);
    size_t slices = 0;
    double takeFrame = 0, toResult = 0;
    for (auto _ : state) {
        round.mic->Feed(kMic, SpeechLike(61.f, 5));
        round.recorder->RecordOriginal_StartStop();
        // Up to the frame before the automatic stop, then that frame alone.
        while (Timer::main->currentTime < 60.f - 1.5f / 60.f) round.rt.Step();
        const auto t0 = std::chrono::steady_clock::now();
        while (round.recorder->recFlag) round.rt.Step();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // The frames go on while the helper thread processes; the frame that takes the result is timed
        // too (strips, solve row, camera, menu).
        auto last = t1;
        double lastFrame = 0;
        while (round.recorder->processingOriginal()) {
            const auto f0 = std::chrono::steady_clock::now();
            round.rt.Step();
            last = std::chrono::steady_clock::now();
            lastFrame = std::chrono::duration<double>(last - f0).count();
        }
        takeFrame = std::max(takeFrame, lastFrame);
        toResult = std::max(toResult, std::chrono::duration<double>(last - t1).count());
        slices = round.recorder->round().pieces.size();
        Menu::main->StartOver();
        round.rt.StepSeconds(2.f);
    }
    state.counters["slices"] = double(slices);
    state.counters["take_frame_ms"] = takeFrame * 1e3;
    state.counters["stop_to_result_ms"] = toResult * 1e3;
}
BENCHMARK(BM_StopOriginal60s)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RoundHeap60s(benchmark::State& state) {
    for (auto _ : state) {
        Round round(true);
        round.mic->Feed(kMic, SpeechLike(61.f, 6));
        round.recorder->RecordOriginal_StartStop();
        round.rt.RunUntil([&] { return !round.recorder->recFlag; }, 62 * 60);
        round.recorder->WaitForProcessing();
        round.rt.StepSeconds(1.f);
        Recorder& r = *round.recorder;
        const int count = int(r.round().pieces.size());
        for (int k = 0; k < count; ++k) {
            const TrimInfo& slice = r.round().pieces[size_t(k)];
            const float seconds = float(slice.sliceTo - slice.sliceFrom) / kRate;
            r.RecordSolve_StartStop();
            round.mic->Feed(kMic, SpeechLike(seconds, 100 + uint32_t(k)));
            round.rt.StepSeconds(seconds + 0.05f);
            r.RecordSolve_StartStop();
            round.rt.StepSeconds(0.1f);
        }
        round.rt.StepSeconds(1.f);
        r.ShowFinalSolve();
        round.rt.StepSeconds(1.f);
        const size_t added = HeapInUse() - round.heapBeforeStart;
        // The audio the round's buffers hold: the capture, the original, every solve and the final solve.
        size_t samples = size_t(r.clip_Rec->samples()) + size_t(r.round().original->samples());
        for (const auto& clip : r.round().solves)
            if (clip) samples += size_t(clip->samples());
        if (r.round().result) samples += size_t(r.round().result->samples());
        const double audioMB = double(samples * sizeof(float)) / 1048576.0;
        state.counters["heap_MB"] = double(added) / 1048576.0;
        state.counters["audio_MB"] = audioMB;
        state.counters["ratio"] = double(added) / 1048576.0 / audioMB;
        state.counters["slices"] = count;
    }
}
BENCHMARK(BM_RoundHeap60s)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RoundScoreFrame60s(benchmark::State& state) {
    Round round(false, true);
    Recorder& r = *round.recorder;
    RoundScore& score = *round.score;
    // The scorer's frame is timed alone: the scene steps the rest.
    score.SetEnabled(false);
    double worst = 0, anchorsWall = 0, solveWall = 0;
    size_t slices = 0;
    auto frame = [&] {
        round.rt.Step();
        const auto t0 = std::chrono::steady_clock::now();
        score.Update();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, s);
        return s;
    };
    for (auto _ : state) {
        round.mic->Feed(kMic, SpeechLike(61.f, 7));
        r.RecordOriginal_StartStop();
        while (r.recFlag) frame();
        r.WaitForProcessing();
        // The frame in which the scorer sees the new slices takes them up.
        double takeUp = 0;
        for (int guard = 0; score.slices.empty() && guard < 600; ++guard) takeUp = frame();
        state.SetIterationTime(takeUp);
        const auto roundAt = std::chrono::steady_clock::now();
        while (!score.anchorsReady()) frame();
        anchorsWall = std::max(
            anchorsWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - roundAt).count());
        slices = r.round().pieces.size();
        for (size_t k = 0; k < slices; ++k) {
            const TrimInfo& slice = r.round().pieces[k];
            const float seconds = float(slice.sliceTo - slice.sliceFrom) / kRate;
            r.RecordSolve_StartStop();
            round.mic->Feed(kMic, SpeechLike(seconds, 200 + uint32_t(k)));
            while (Timer::main->currentTime < seconds + 0.05f) frame();
            r.RecordSolve_StartStop();
            for (int i = 0; i < 6; ++i) frame();
        }
        const auto lastAt = std::chrono::steady_clock::now();
        while (score.scoring()) frame();
        solveWall = std::max(
            solveWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - lastAt).count());
        Menu::main->StartOver();
        for (int i = 0; i < 120; ++i) frame();
    }
    state.counters["slices"] = double(slices);
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["anchors_wall_ms"] = anchorsWall * 1e3;
    state.counters["last_solve_to_score_ms"] = solveWall * 1e3;
}
BENCHMARK(BM_RoundScoreFrame60s)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
