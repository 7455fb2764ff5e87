// Screen blur figures on the software GL (SDL's offscreen driver, Mesa llvmpipe) at 1080 x 1920:
// - one blur pass (the 81-tap "Blur" shader) at half the screen's size, as StartBlurImage(.., .., 2) runs
//   it, and at the full size;
// - the capture that starts a blur: the screen read back, copied into a screen-sized target and scaled
//   down to half size.
// See bench/README.md, section "Screen blur".
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "display/BlurEffect.h"
#include "platform/Log.h"
#include "platform/RenderBackend.h"
#include "platform/Renderer.h"
#include "platform/sdl/Window.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

void WaitForGpu() { benchmark::DoNotOptimize(Graphics::backend().ReadPixels({0, 0, 1, 1})); }

bool OpenScreen(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    Log::SetEchoToStderr(false);
    if (Window::isOpen()) return true;
    if (Window::Open({"Talomir bench", kWidth, kHeight, false}) && Screen::width() == kWidth) return true;
    state.SkipWithError("no 1080 x 1920 window");
    return false;
}

// A picture with detail to blur: a gradient with a checkerboard.
std::shared_ptr<Texture2D> Picture(int w, int h) {
    auto t = Texture2D::Create(w, h, TextureFormat::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float c = ((x / 40 + y / 40) & 1) ? 1.f : 0.2f;
            t->SetPixel(x, y, {c * float(x) / float(w), c, c * float(y) / float(h), 1});
        }
    t->Apply();
    return t;
}

void BM_BlurPass(benchmark::State& state) {
    if (!OpenScreen(state)) return;
    const int downsamples = int(state.range(0));
    const int w = kWidth / downsamples, h = kHeight / downsamples;
    auto material = std::make_shared<Material>(Shader::Find("Blur"));
    material->SetVector("_Params", {float(kWidth), float(kHeight), BlurEffect::kBlurRadius, 0});
    auto src = RenderTexture::GetTemporary(w, h);
    Graphics::Blit(Picture(w, h), src.get());
    for (auto _ : state) {
        // One pass as BlurBlit runs it: into a pooled target, the source given back.
        auto dest = RenderTexture::GetTemporary(w, h);
        Graphics::Blit(src, dest.get(), material.get());
        RenderTexture::ReleaseTemporary(src);
        src = dest;
        Graphics::SetRenderTarget(src.get());
        WaitForGpu();
        Graphics::SetRenderTarget(nullptr);
    }
    RenderTexture::ReleaseTemporary(src);
    RenderTexture::ClearTemporaryPool();
    state.counters["pixels"] = double(w) * double(h);
}
BENCHMARK(BM_BlurPass)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureAndDownscale(benchmark::State& state) {
    if (!OpenScreen(state)) return;
    Graphics::SetRenderTarget(nullptr);
    Graphics::Blit(Picture(kWidth, kHeight), nullptr);
    for (auto _ : state) {
        auto full = RenderTexture::GetTemporary(kWidth, kHeight);
        ScreenCapture::CaptureIntoRenderTexture(*full);
        auto half = RenderTexture::GetTemporary(kWidth / 2, kHeight / 2);
        Graphics::Blit(full, half.get());
        RenderTexture::ReleaseTemporary(full);
        Graphics::SetRenderTarget(half.get());
        WaitForGpu();
        Graphics::SetRenderTarget(nullptr);
        RenderTexture::ReleaseTemporary(half);
    }
    RenderTexture::ClearTemporaryPool();
}
BENCHMARK(BM_CaptureAndDownscale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
