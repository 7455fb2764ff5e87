// Renderer figures on the software GL (SDL's offscreen driver, Mesa llvmpipe):
// - start-up to the first presented frame: SDL video, window, GL ES context, the shader compiled, one
//   frame drawn and swapped;
// - the frame time of a 1080 x 1920 screen with 50 textured, alpha-blended quads in a perspective view.
// See bench/README.md, section "Renderer".
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/Log.h"
#include "platform/RenderBackend.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/Window.h"

namespace {

// Reading one pixel back waits until the GPU has finished the frame's work.
void WaitForGpu() {
    benchmark::DoNotOptimize(Graphics::backend().ReadPixels({0, 0, 1, 1}));
}

void BuildQuads(Scene& scene, int count) {
    auto* cam = scene.CreateObject("Camera")->AddComponent<Camera>();
    cam->transform()->localPosition = {0, 0, -10};
    cam->backgroundColor = {0.04f, 0.06f, 0.15f, 1};
    auto texture = Texture2D::Create(64, 64, TextureFormat::RGBA8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texture->SetPixel(x, y, {x / 63.f, y / 63.f, 1.f, 0.8f});
    texture->Apply();
    for (int i = 0; i < count; ++i) {
        auto m = Material::Create("Unlit");
        m->SetMainTexture(texture);
        m->SetColor({1, 1, 1, 1});
        m->blend = BlendMode::Alpha;
        m->renderQueue = RenderQueue::Transparent;
        auto* quad = MeshRenderer::CreateQuad(scene, "quad" + std::to_string(i), nullptr, m);
        // Large overlapping quads: about four screens' worth of blended pixels per frame.
        quad->transform()->localPosition = {float(i % 5) - 2.f, float(i / 5) * 1.2f - 5.4f, float(i % 3)};
        quad->transform()->localScale = {3.f, 3.f, 1.f};
    }
}

void BM_StartupToFirstPresentedFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Log::SetEchoToStderr(false);
    for (auto _ : state) {
        if (!Window::Open({"Talomir bench", 540, 960, true})) {
            state.SkipWithError("no window");
            return;
        }
        Scene scene;
        Window::AttachTo(scene);
        BuildQuads(scene, 1);
        scene.Frame(1 / 60.f);
        WaitForGpu();
        state.PauseTiming();
        scene.Teardown();
        Window::Close();
        state.ResumeTiming();
    }
    Log::SetEchoToStderr(true);
}
BENCHMARK(BM_StartupToFirstPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The frame at 1080 x 1920 with `state.range(0)` quads; 0 is the peer: a clear and a swap alone.
void BM_FrameAt1080x1920(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!Window::Open({"Talomir bench", 1080, 1920, true})) {
        state.SkipWithError("no window");
        return;
    }
    {
        Scene scene;
        Window::AttachTo(scene);
        BuildQuads(scene, int(state.range(0)));
        scene.Frame(1 / 60.f);  // compiles the shader, uploads the texture
        for (auto _ : state) {
            scene.Frame(1 / 60.f);
            WaitForGpu();
        }
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        scene.Teardown();
    }
    Window::Close();
}
BENCHMARK(BM_FrameAt1080x1920)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
