#include "display/CheckFinish.h"

#include <algorithm>

#include "platform/Noise.h"

void CheckFinish::Start() {
    if (auto* renderer = gameObject()->GetComponent<MeshRenderer>()) mat = renderer->material;
    gameObject()->SetActive(false);
}

void CheckFinish::Update() {
    glow = PerlinNoise(Time::time(), 0.f) * 0.2f + 0.8f;
    if (!mat) return;
    mat->SetFloat("_Glow", glow * glowFactor);
    mat->SetFloat("_Alpha", alpha);
}

void CheckFinish::OnDisable() {
    // Deactivation ends the show task; without its handle emptied every later Show would be ignored.
    cor_ShowHide.Stop();
    cor_ShowHide.Reset();
}

void CheckFinish::Show(float delay) {
    if (cor_ShowHide) return;
    gameObject()->SetActive(true);
    alpha = 0;
    cor_ShowHide = StartTask(ShowTask(delay));
    if (!cor_ShowHide.IsRunning()) cor_ShowHide.Reset();
}

void CheckFinish::Hide() {
    cor_ShowHide.Stop();
    cor_ShowHide.Reset();
    gameObject()->SetActive(false);
    if (mat) {
        mat->SetFloat("_Glow", 0.f);
        mat->SetFloat("_Alpha", 0.f);
    }
}

// Fade in over 0.1 s, then the halo over 0.6 s, both counted from the same moment `delay` from now.
Task CheckFinish::ShowTask(float delay) {
    const float t0 = Time::time() + delay;
    for (;;) {
        const float f = (Time::time() - t0) / 0.1f;
        alpha = std::clamp(f, 0.f, 1.f);
        if (f > 1.f) break;
        co_await NextFrame{};
    }
    for (;;) {
        const float g = (Time::time() - t0) / 0.6f;
        glowFactor = std::clamp(g, 0.f, 1.f);
        if (g > 1.f) break;
        co_await NextFrame{};
    }
    cor_ShowHide.Reset();
}
