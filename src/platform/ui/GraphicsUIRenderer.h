// Draws the UI's quads through the renderer (Graphics::DrawMeshNow), so the same code serves the GL
// window and the headless renderer (which lists the draws). Quads in a row that share a texture, material
// and clip go out as one mesh. CPU pixels (sprites, texts) become textures once and are kept while their
// UIImageData lives. Without a material of their own, quads use the "Unlit" shader with alpha blending;
// with one, a copy of it gets "_MainTex" = the quad's texture when it has one.
//
// Main thread only.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/ui/UIDraw.h"

class Texture2D;
class Mesh;

class GraphicsUIRenderer : public UIRenderBackend {
  public:
    GraphicsUIRenderer();
    ~GraphicsUIRenderer() override;
    void Draw(const UIDrawList& list) override;

    // Textures made from CPU pixels so far (caching checks).
    long uploads = 0;
    int draws = 0;  // draw calls of the last frame

  private:
    // The quad's texture; `uvScale` gets the factor its image's UVs take in it (a padded UI texture).
    std::shared_ptr<Texture> TextureOf(const UIQuad& q, glm::vec2* uvScale = nullptr);
    struct Cached {
        std::weak_ptr<const UIImageData> image;
        std::shared_ptr<Texture2D> texture;
        glm::vec2 uvScale{1.f};
    };
    std::unordered_map<uint64_t, Cached> cache_;
    std::shared_ptr<Texture2D> white_;
    std::shared_ptr<Material> unlit_;
    std::shared_ptr<Mesh> mesh_;
};
