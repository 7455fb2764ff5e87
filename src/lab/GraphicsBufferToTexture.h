// Compute-shader test: at start-up a compute shader fills a storage buffer of 262144 floats (256 x 256
// RGBA quadruples, 32 x 32 thread groups), which is read back into a 256 x 256 RGBA8 texture shown as the
// main texture of the renderer on the object. The buffer is released when the component is destroyed.
//
// Without compute shaders on the renderer (the headless backend, a GL ES 3.0 or desktop 3.3 context) it
// logs one error line and leaves `texture` unset.
#pragma once

#include <memory>
#include <span>

#include "lab/Compute.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"

class GraphicsBufferToTexture : public Component {
  public:
    static constexpr int kSide = 256;
    static constexpr int kFloats = kSide * kSide * 4;

    std::shared_ptr<ComputeShader> computeShader;
    std::shared_ptr<GraphicsBuffer> graphicsBuffer;
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<RenderTexture> renderTexture;  // kept for the scene; no operation uses it

    // The texture of 65536 RGBA float quadruples: pixel k (rows from the bottom-left) from values 4k..4k+3.
    static std::shared_ptr<Texture2D> ToTexture(std::span<const float> values);

    void Start() override;
    void OnDestroy() override;
};
