// The track view's frame on the software GL (SDL's offscreen driver, Mesa llvmpipe) at 1080 x 1920:
// - during live drawing: the original's strip growing a column every 60 / 512 s from a phrase captured at
//   367 samples a frame, the camera following the recording head and swaying, the sky behind;
// - the same view with a finished strip and nothing drawing, with its glow and without (the glow's share);
// - the peer: the sky alone (clear and swap), the floor under any frame of the game.
// Each frame ends by reading one pixel back, so the GPU work is inside the figure. See bench/README.md,
// section "Track display".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "display/CameraController.h"
#include "display/Spectre.h"
#include "display/TrackView.h"
#include "platform/Log.h"
#include "platform/RenderBackend.h"
#include "platform/sdl/Window.h"
#include "util/Settings.h"

namespace {

void WaitForGpu() {
    benchmark::DoNotOptimize(Graphics::backend().ReadPixels({0, 0, 1, 1}));
}

// A minute of something like speech: syllables of a buzz with pauses, as the microphone would capture it.
std::vector<float> Capture() {
    const int rate = Settings::sampleRate;
    std::vector<float> out(size_t(60 * rate), 0.f);
    size_t at = 0;
    for (int k = 0; at < out.size(); ++k) {
        const size_t length = size_t((0.2f + 0.05f * float(k % 4)) * float(rate));
        const float loud = 0.2f + 0.3f * float((k * 7) % 5) / 4.f;
        for (size_t i = 0; i < length && at + i < out.size(); ++i)
            out[at + i] = loud * std::sin(3.14159265f * float(i) / float(length)) *
                          std::sin(2.f * 3.14159265f * 180.f * float(i) / float(rate));
        at += length + size_t((k % 3 == 2 ? 0.35f : 0.08f) * float(rate));
    }
    return out;
}

struct Feed {
    std::vector<float> samples = Capture();
    int position = 0;
    bool recording = true;
};

enum class View { Live, Still, StillWithoutGlow, SkyOnly };

// Builds the view: an empty original strip being drawn, a finished 20-second one, or no track at all.
TrackView Build(Scene& scene, Feed& feed, View kind) {
    TrackView view;
    scene.Load([&](Scene& s) {
        auto* sky = s.CreateObject("Sky")->AddComponent<Camera>();
        sky->depth = -1;
        sky->cullingMask = 0;
        sky->backgroundColor = {0x14 / 255.f, 0x1C / 255.f, 0x40 / 255.f, 1.f};
        if (kind != View::SkyOnly) view = TrackView::Build(s);
    });
    if (kind == View::SkyOnly) return view;
    RecordingFeed& f = view.spectre->recordingFeed;
    f.micPosition = [&feed] { return feed.position; };
    f.currentSamples = [&feed] { return std::span<const float>(feed.samples); };
    f.recFlag = [&feed] { return feed.recording; };
    f.currentTime = [&feed] { return float(feed.position) / float(Settings::sampleRate); };
    auto original = std::make_shared<Spectre::Segment>(true);
    original->SetName("SpectreOriginal");
    original->SetActive(true);
    view.spectre->segmentOriginal = view.spectre->segmentCurrent = original;
    if (kind == View::Live) {
        view.spectre->StartDrawPeaks();
        view.cameraController->FollowTrack(true);
    } else {
        original->Recalculate(std::span<const float>(feed.samples).first(size_t(20 * Settings::sampleRate)));
        view.cameraController->MoveToPoint(3.f);
        // The glow's share of the frame is the difference to the same view with it.
        if (kind == View::StillWithoutGlow && original->goBack) original->goBack->SetActive(false);
    }
    return view;
}

void RunFrames(benchmark::State& state, View kind) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Log::SetEchoToStderr(false);
    Settings::SetStartupValues();
    if (!Window::Open({"Talomir bench", 1080, 1920, false})) {
        state.SkipWithError("no window");
        return;
    }
    {
        Scene scene;
        Feed feed;
        Build(scene, feed, kind);
        Window::AttachTo(scene);
        // Shaders compiled and textures uploaded before timing.
        for (int i = 0; i < 3; ++i) scene.Frame(1 / 60.f);
        WaitForGpu();
        double worst = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            feed.position = std::min(feed.position + Settings::sampleRate / 60, int(feed.samples.size()) - 1);
            scene.Frame(1 / 60.f);
            WaitForGpu();
            worst = std::max(
                worst,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["worst_ms"] = worst;
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        scene.Teardown();
    }
    Window::Close();
    Log::SetEchoToStderr(true);
}

// 600 frames: ten seconds of recording, about 85 columns drawn.
void BM_LiveDrawingFrameAt1080x1920(benchmark::State& state) {
    RunFrames(state, View::Live);
}
BENCHMARK(BM_LiveDrawingFrameAt1080x1920)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

void BM_StillTrackFrameAt1080x1920(benchmark::State& state) {
    RunFrames(state, View::Still);
}
BENCHMARK(BM_StillTrackFrameAt1080x1920)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

void BM_StillTrackFrameWithoutGlowAt1080x1920(benchmark::State& state) {
    RunFrames(state, View::StillWithoutGlow);
}
BENCHMARK(BM_StillTrackFrameWithoutGlowAt1080x1920)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->UseRealTime();

void BM_SkyOnlyFrameAt1080x1920(benchmark::State& state) {
    RunFrames(state, View::SkyOnly);
}
BENCHMARK(BM_SkyOnlyFrameAt1080x1920)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
