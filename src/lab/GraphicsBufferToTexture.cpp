/*
 * Runs a compute shader once at start-up, copies its float output back to the processor and turns
 * it into a texture for the object's material. Each early return leaves the texture unset.
 */
#include "lab/GraphicsBufferToTexture.h"

#include <vector>

#include "platform/Log.h"

std::shared_ptr<Texture2D> GraphicsBufferToTexture::ToTexture(std::span<const float> values) {
    auto out = Texture2D::Create(kSide, kSide, TextureFormat::RGBA8, false);
    // An incomplete last quadruple and values past 65536 pixels are ignored; with too few values
    // the remaining pixels are not set here.
    const size_t pixels = std::min(values.size() / 4, size_t(kSide) * size_t(kSide));
    for (size_t k = 0; k < pixels; ++k)
        out->SetPixel(int(k % kSide), int(k / kSide),
                      {values[4 * k], values[4 * k + 1], values[4 * k + 2], values[4 * k + 3]});
    out->Apply();
    return out;
}

void GraphicsBufferToTexture::Start() {
    if (!computeShader) {
        Log::Error("GraphicsBufferToTexture: no compute shader set; the texture stays unset");
        return;
    }
    if (!Compute::Supported()) {
        Log::Error(std::string("GraphicsBufferToTexture: the renderer (") + Graphics::backend().name() +
                   ") has no compute shaders; the texture stays unset");
        return;
    }
    graphicsBuffer = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Structured, kFloats, 4);
    // The buffer has to be bound before the dispatch that fills it, and read back only afterwards.
    computeShader->SetBuffer(0, "Result", graphicsBuffer);
    if (!computeShader->Dispatch(0, 32, 32, 1)) return;  // the shader has said why
    std::vector<float> values(kFloats);
    graphicsBuffer->GetData(std::span<float>(values));
    texture = ToTexture(values);
    // The texture stays available in the member even when the object has no renderer or material.
    if (auto* renderer = gameObject()->GetComponent<MeshRenderer>(); renderer && renderer->material)
        renderer->material->SetMainTexture(texture);
}

void GraphicsBufferToTexture::OnDestroy() {
    // The buffer is still null when Start returned before creating it.
    if (graphicsBuffer) graphicsBuffer->Release();
}
