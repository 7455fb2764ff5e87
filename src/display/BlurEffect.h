// The full-screen capture overlay: a UI raw image with a component that fills it from captures of the
// screen.
//
// While the component is active it mirrors the screen: every frame it moves the overlay out of view, lets
// the frame render without it, copies the finished frame into `screenImage` at the end of the frame and
// puts the overlay back showing that copy. CaptureAgain (the B key) starts one more capture, Hide (N)
// fades the overlay out; the game controller reads those keys.
// On request, StartBlurImage captures the screen once, scales it down and blurs it with the blur shader
// in passes spread over a time (real time), the overlay showing each stage. The mirror's end-of-frame
// capture shows `screenImage` again, so a blur is seen while the component itself is disabled (its tasks
// run on while its object is active).
//
// Render targets: Init makes one screen-sized target; every other one is borrowed from the renderer's
// pool of temporary targets and given back, so blurring again makes no new target. One pass per frame.
//
// Main thread; frame tasks of the scene runtime.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/ui/Graphic.h"

class BlurEffect : public Component {
  public:
    // "_Params".z of every pass: the blur shader's radius in pixels of the full screen.
    static constexpr float kBlurRadius = 15.f;
    static constexpr float kHideSeconds = 0.2f;

    std::shared_ptr<Shader> blurShader;  // set in the scene (the "Blur" shader)
    std::shared_ptr<Material> mat_BlurShader;
    Ref<RawImage> rawImage;
    Ref<RectTransform> rt;
    TaskHandle cor_Blur;
    std::shared_ptr<RenderTexture> rtBlurSrc;
    std::shared_ptr<RenderTexture> rtBlurDest;
    TaskHandle cor_Hide;
    std::shared_ptr<Texture2D> tex;       // kept for the scene; no operation uses it
    std::shared_ptr<RenderTexture> rtex;  // kept for the scene; no operation uses it
    std::shared_ptr<Texture2D> screenImage;
    glm::vec3 originalPosition{0.f};
    bool isInit = false;

    // Creates the blur material, a screen-sized render target (shown by the overlay) and the RGB8 capture
    // texture. Runs before the first frame and, when it has not yet run, at the start of StartBlurImage.
    void Init();
    // Captures the screen at the end of this frame and blurs it in up to iterations + 1 passes over
    // `duration` seconds at 1 / downsamples of the screen's size (downsamples below 1 count as 1).
    void StartBlurImage(float duration, int iterations, int downsamples);
    // One more capture at the end of this frame, besides the mirror's own; nothing while the component is
    // off (disabled, or its object inactive).
    void CaptureAgain();
    // (Re)starts the 0.2 s fade-out; the overlay is disabled at its end with its alpha back at 1.
    void Hide();
    // One blur pass of rtBlurSrc into a new pooled target, which becomes rtBlurSrc and is shown.
    void BlurBlit(int downsamples);

    // Where the overlay is moved so that a frame renders without it: a whole surface (UI units of the
    // overlay's canvas) to the left of and below the view.
    glm::vec2 OutOfViewPosition() const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    std::shared_ptr<RenderTexture> ownTarget_;  // the one Init made, never given to the pool
    Task Capture();
    Task CaptureAndBlur(float duration, int iterations, int downsamples);
    Task Blur(float duration, int iterations, int downsamples);
    Task HideTask();
    glm::vec4 Params(float firstPass) const;
};
