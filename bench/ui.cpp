// The UI's frame cost on a screen of 40 texts (DejaVu Sans through SDL2_ttf, two lines each), with the
// texts unchanged (cached rasters, the game's usual case) and, as the peer, with every text changing each
// frame (a new raster per text per frame). Two renderers: the headless one (the UI's own work: layout,
// hit-test pass, quad list, draw calls recorded) and the real GL one on SDL's offscreen driver (Mesa's
// software GL) at 540 x 960.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "ui/GameSounds.h"

namespace {

struct Screen40 {
    Scene scene;
    std::vector<Text*> texts;

    explicit Screen40(bool window) {
        // The renderer's frame (its begin clears the headless renderer's list of draws).
        if (window)
            Window::AttachTo(scene);
        else
            Graphics::AttachTo(scene);
        scene.Load([this](Scene& s) {
            GameObject* c = s.CreateObject("Canvas");
            c->AddComponent<Canvas>();
            for (int i = 0; i < 40; ++i) {
                GameObject* o = s.CreateObject("text" + std::to_string(i), c);
                o->AddComponent<RectTransform>()->Place(
                    {0.5f, 0.5f}, {0.5f, 0.5f}, {(i % 2) * 500.f - 250.f, 900.f - (i / 2) * 90.f}, {480, 90});
                auto* t = o->AddComponent<Text>();
                t->fontSize = 32;
                t->text = "Piece " + std::to_string(i) + "\nКусочек " + std::to_string(i);
                texts.push_back(t);
            }
        });
        scene.Frame(1.f / 60.f);
    }
};

void Run(benchmark::State& state, bool window, bool changing) {
    Screen40 screen(window);
    long rasters = Text::rasterCount;
    int n = 0;
    for (auto _ : state) {
        if (changing)
            for (Text* t : screen.texts) t->text = "Piece " + std::to_string(++n);
        screen.scene.Frame(1.f / 60.f);
    }
    state.counters["rasters/frame"] =
        double(Text::rasterCount - rasters) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_Texts40_Static_Headless(benchmark::State& s) {
    Run(s, false, false);
}
void BM_Texts40_Changing_Headless(benchmark::State& s) {
    Run(s, false, true);
}
void BM_Texts40_Static_GL(benchmark::State& s) {
    Run(s, true, false);
}
void BM_Texts40_Changing_GL(benchmark::State& s) {
    Run(s, true, true);
}

// The game's sounds, made at start: each well under a millisecond at the game's 22050 Hz.
void BM_GameSounds_Click(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(GameSounds::SynthesiseClick(22050));
}
void BM_GameSounds_Star(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(GameSounds::SynthesiseStar(2, 22050));
}
void BM_GameSounds_Assembled(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(GameSounds::SynthesiseAssembled(22050));
}

}  // namespace

BENCHMARK(BM_GameSounds_Click)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSounds_Star)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSounds_Assembled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Texts40_Static_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Texts40_Changing_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Texts40_Static_GL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Texts40_Changing_GL)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    SdlUI::Install();
    benchmark::RunSpecifiedBenchmarks();
    Window::Close();
    SdlUI::Shutdown();
    benchmark::Shutdown();
    return 0;
}
