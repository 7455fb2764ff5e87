#include "display/BlurEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/ui/Canvas.h"

namespace {
float Now() {
    return Time::realtimeSinceStartup();
}
}  // namespace

glm::vec4 BlurEffect::Params(float firstPass) const {
    return {float(Screen::width()), float(Screen::height()), kBlurRadius, firstPass};
}

void BlurEffect::Init() {
    rt = EnsureRect(gameObject());
    rawImage = gameObject()->GetComponent<RawImage>();
    if (!blurShader) blurShader = Shader::Find("Blur");
    mat_BlurShader = std::make_shared<Material>(blurShader);
    rtBlurSrc = RenderTexture::Create(Screen::width(), Screen::height(), /*depthBuffer=*/false);
    ownTarget_ = rtBlurSrc;
    if (rawImage) rawImage->texture = rtBlurSrc;
    screenImage = Texture2D::Create(Screen::width(), Screen::height(), TextureFormat::RGB8, false);
    isInit = true;
}

void BlurEffect::Start() {
    if (!isInit) Init();
}

glm::vec2 BlurEffect::OutOfViewPosition() const {
    // The surface's own size in UI units: the screen's pixels would hide only part of the overlay
    // wherever a UI unit is smaller than a pixel (a 540 x 960 window shows 1080 x 1920 units).
    glm::vec2 surface(0.f);
    if (Canvas* canvas = gameObject()->GetComponentInParent<Canvas>())
        surface = canvas->size();
    else
        surface = Canvas::surfaceSize();
    return -surface;
}

void BlurEffect::Update() {
    if (!rt) rt = EnsureRect(gameObject());
    const glm::vec2 at = rt->anchoredPosition();
    originalPosition = {at.x, at.y, 0.f};
    rt->SetAnchoredPosition(OutOfViewPosition());
    StartTask(Capture());
}

void BlurEffect::CaptureAgain() {
    if (isActiveAndEnabled()) StartTask(Capture());
}

Task BlurEffect::Capture() {
    co_await EndOfFrame{};
    const int w = Screen::width(), h = Screen::height();
    // A window that changed size gets a capture texture of its new size.
    if (!screenImage || screenImage->width() != w || screenImage->height() != h)
        screenImage = Texture2D::Create(w, h, TextureFormat::RGB8, false);
    RenderTexture* previous = Graphics::renderTarget();
    Graphics::SetRenderTarget(nullptr);
    screenImage->ReadPixels({0, 0, w, h}, 0, 0);
    Graphics::SetRenderTarget(previous);
    screenImage->Apply();
    if (rt) rt->SetAnchoredPosition({originalPosition.x, originalPosition.y});
    if (rawImage) rawImage->texture = screenImage;
}

void BlurEffect::StartBlurImage(float duration, int iterations, int downsamples) {
    if (!isInit) Init();
    rtBlurSrc = RenderTexture::GetTemporary(Screen::width(), Screen::height());
    mat_BlurShader->SetVector("_Params", Params(1.f));
    RestartTask(cor_Blur, CaptureAndBlur(duration, iterations, std::max(downsamples, 1)));
}

Task BlurEffect::CaptureAndBlur(float duration, int iterations, int downsamples) {
    if (rawImage) rawImage->SetEnabled(false);
    co_await EndOfFrame{};
    if (rtBlurSrc) ScreenCapture::CaptureIntoRenderTexture(*rtBlurSrc);
    if (rawImage) rawImage->SetEnabled(true);
    if (rtBlurDest) RenderTexture::ReleaseTemporary(rtBlurDest);
    rtBlurDest = RenderTexture::GetTemporary(Screen::width() / downsamples, Screen::height() / downsamples);
    Graphics::Blit(rtBlurSrc, rtBlurDest.get());
    RenderTexture::ReleaseTemporary(rtBlurSrc);
    rtBlurSrc = rtBlurDest;
    // Hands over to the blur task; this one ends after this step. A blur over no time ends within its
    // first step, having emptied cor_Blur itself: the handle must not be set again after it.
    cor_Blur.Stop();
    TaskHandle started = StartTask(Blur(duration, iterations, downsamples));
    cor_Blur = started.IsRunning() ? started : nullptr;
}

Task BlurEffect::Blur(float duration, int iterations, int downsamples) {
    const float start = Now();
    int lastPass = -1;
    for (;;) {
        // A duration of 0 (or less) is over at once: one pass, then the end.
        const float p = duration > 0 ? (Now() - start) / duration : 2.f;
        const int k = int(std::floor(std::clamp(p, 0.f, 1.f) * float(std::max(iterations, 0))));
        if (k > lastPass) {
            lastPass = k;
            if (k > 0) mat_BlurShader->SetVector("_Params", Params(0.f));
            BlurBlit(downsamples);
        }
        if (p > 1) {
            cor_Blur = nullptr;
            co_return;
        }
        co_await NextFrame{};
    }
}

void BlurEffect::BlurBlit(int downsamples) {
    downsamples = std::max(downsamples, 1);
    if (!mat_BlurShader || !rtBlurSrc) return;
    rtBlurDest = RenderTexture::GetTemporary(Screen::width() / downsamples, Screen::height() / downsamples);
    Graphics::Blit(rtBlurSrc, rtBlurDest.get(), mat_BlurShader.get());
    RenderTexture::ReleaseTemporary(rtBlurSrc);
    rtBlurSrc = rtBlurDest;
    if (rawImage) rawImage->texture = rtBlurDest;
}

void BlurEffect::Hide() {
    if (!rawImage) rawImage = gameObject()->GetComponent<RawImage>();
    RestartTask(cor_Hide, HideTask());
}

void BlurEffect::OnDestroy() {
    // Targets borrowed from the pool go back with the component (the one Init made is its own).
    if (rtBlurSrc && rtBlurSrc != ownTarget_) RenderTexture::ReleaseTemporary(rtBlurSrc);
    if (rtBlurDest && rtBlurDest != rtBlurSrc && rtBlurDest != ownTarget_)
        RenderTexture::ReleaseTemporary(rtBlurDest);
    rtBlurSrc.reset();
    rtBlurDest.reset();
}

Task BlurEffect::HideTask() {
    const float start = Now();
    const glm::vec4 remembered = rawImage ? rawImage->color : glm::vec4(1.f);
    for (;;) {
        const float p = (Now() - start) / kHideSeconds;
        if (rawImage) rawImage->color = {glm::vec3(remembered), 1.f - std::clamp(p, 0.f, 1.f)};
        if (p > 1) {
            if (rawImage) {
                rawImage->SetEnabled(false);
                rawImage->color.a = 1.f;
            }
            cor_Hide = nullptr;
            co_return;
        }
        co_await NextFrame{};
    }
}
