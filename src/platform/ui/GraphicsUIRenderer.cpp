/*
 * Turns a frame's list of UI quads into renderer draws, keeping the list's order. Draw first drops
 * cached textures whose images have died, then walks the list, growing a run of neighbouring quads
 * while they can share one draw call, and refills a single mesh for each run. TextureOf resolves a
 * quad's texture, and its cache keeps the repeated lookups made while comparing neighbours from
 * uploading again.
 */
#include "platform/ui/GraphicsUIRenderer.h"

#include <cmath>
#include <cstring>

#include "platform/Renderer.h"

GraphicsUIRenderer::GraphicsUIRenderer() = default;
GraphicsUIRenderer::~GraphicsUIRenderer() = default;

std::shared_ptr<Texture> GraphicsUIRenderer::TextureOf(const UIQuad& q) {
    // An explicit texture wins over CPU pixels; quads with neither share one 1x1 white texture, so
    // flat rectangles can batch together.
    if (q.texture) return q.texture;
    if (!q.image) {
        if (!white_) {
            white_ = Texture2D::Create(1, 1);
            white_->Fill(glm::vec4(1.f));
            white_->Apply(false);
        }
        return white_;
    }
    auto it = cache_.find(q.image->id);
    // An entry counts only while its image lives. The cache holds the image weakly, so it never
    // prolongs that life; an expired entry is rebuilt below under the same id.
    if (it != cache_.end() && !it->second.image.expired()) return it->second.texture;
    const UIImageData& img = *q.image;
    auto tex = Texture2D::Create(img.width, img.height);
    tex->name = "UI image";
    // UIImageData rows run top first; textures bottom first.
    auto dst = tex->data();
    const size_t row = size_t(img.width) * 4;
    // With a height of 3, image row 0 lands in texture row 2.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&dst[size_t(img.height - 1 - y) * row], &img.rgba[size_t(y) * row], row);
    tex->Apply(false);
    ++uploads;
    cache_[img.id] = {q.image, tex};
    return tex;
}

void GraphicsUIRenderer::Draw(const UIDrawList& list) {
    // Forget the textures of images that are gone.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = it->second.image.expired() ? cache_.erase(it) : std::next(it);
    // Reset before the early return, so an empty list reports zero draws.
    draws = 0;
    if (list.quads.empty()) return;
    if (!unlit_) {
        unlit_ = Material::Create("Unlit");
        unlit_->name = "UI";
        unlit_->blend = BlendMode::Alpha;
        unlit_->renderQueue = RenderQueue::Overlay;
        unlit_->SetColor(glm::vec4(1.f));
        mesh_ = std::make_shared<Mesh>();
    }
    Graphics::SetRenderTarget(nullptr);
    glm::ivec2 size = Graphics::targetSize();
    Graphics::SetViewport({0, 0, size.x, size.y});
    const glm::mat4 mvp = Graphics::PixelProjection();
    // The list is in the surface's pixels; a renderer screen of another size (a test's fixed surface)
    // is stretched to.
    glm::vec2 k(list.screen.x > 0 ? float(size.x) / list.screen.x : 1.f,
                list.screen.y > 0 ? float(size.y) / list.screen.y : 1.f);

    size_t i = 0;
    while (i < list.quads.size()) {
        const UIQuad& first = list.quads[i];
        std::shared_ptr<Texture> tex = TextureOf(first);
        size_t j = i + 1;
        // Only neighbours merge: these quads blend, so pulling a later one forward could change
        // what covers what.
        while (j < list.quads.size()) {
            const UIQuad& q = list.quads[j];
            bool same =
                q.material == first.material && q.clipped == first.clipped &&
                (!q.clipped || (q.clip.x == first.clip.x && q.clip.y == first.clip.y &&
                                q.clip.width == first.clip.width && q.clip.height == first.clip.height)) &&
                TextureOf(q) == tex;
            if (!same) break;
            ++j;
        }
        mesh_->vertices.clear();
        mesh_->indices.clear();
        for (size_t n = i; n < j; ++n) {
            const UIQuad& q = list.quads[n];
            glm::vec2 uv[4] = {{q.uvMin.x, q.uvMin.y},
                               {q.uvMin.x, q.uvMax.y},
                               {q.uvMax.x, q.uvMax.y},
                               {q.uvMax.x, q.uvMin.y}};
            // Indices are relative to the run's mesh: its second quad has base 4 and uses vertices
            // 4 to 7.
            uint32_t base = uint32_t(mesh_->vertices.size());
            for (int c = 0; c < 4; ++c)
                mesh_->vertices.push_back({glm::vec3(q.corners[c] * k, 0.f), uv[c], q.color});
            for (uint32_t idx : {0u, 1u, 2u, 0u, 2u, 3u}) mesh_->indices.push_back(base + idx);
        }
        mesh_->MarkChanged();
        DrawState state;
        if (first.clipped) {
            // Rounds outward so partly covered edge pixels stay visible: at k.x = 0.5, a clip from
            // 11 to 31 becomes 5.5 to 15.5, hence x0 = 5, x1 = 16 and a width of 11.
            int x0 = int(std::floor(first.clip.x * k.x)), y0 = int(std::floor(first.clip.y * k.y));
            int x1 = int(std::ceil((first.clip.x + first.clip.width) * k.x));
            int y1 = int(std::ceil((first.clip.y + first.clip.height) * k.y));
            state.scissor = RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        }
        if (first.material) {
            Material m = *first.material;
            // Without a texture or image of its own, the quad leaves the material's main texture
            // alone instead of replacing it with white.
            if (first.image || first.texture) m.SetMainTexture(tex);
            Graphics::DrawMeshNow(*mesh_, m, mvp, state);
        } else {
            unlit_->SetMainTexture(tex);
            Graphics::DrawMeshNow(*mesh_, *unlit_, mvp, state);
        }
        ++draws;
        i = j;
    }
}
