#include "platform/ui/GraphicsUIRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Renderer.h"

GraphicsUIRenderer::GraphicsUIRenderer() = default;
GraphicsUIRenderer::~GraphicsUIRenderer() = default;

namespace {

// A side of a UI texture: the image's own, lengthened by copies of its edge texel until it is no power of
// two. A software GL driver (llvmpipe) builds a fragment-shader variant of its own for textures whose
// sides are powers of two; with every UI texture's sides off them, the UI's quads share one variant
// instead of compiling a second (about 25 ms) in the first frame. The copied edge samples as the
// clamped edge did, so the picture stays the same.
int PaddedSide(int side) {
    int padded = side;
    while (padded > 0 && (padded & (padded - 1)) == 0) ++padded;
    return padded;
}

}  // namespace

std::shared_ptr<Texture> GraphicsUIRenderer::TextureOf(const UIQuad& q, glm::vec2* uvScale) {
    if (uvScale) *uvScale = glm::vec2(1.f);
    if (q.texture) return q.texture;
    if (!q.image) {
        if (!white_) {
            white_ = Texture2D::Create(PaddedSide(1), PaddedSide(1));
            white_->Fill(glm::vec4(1.f));
            white_->Apply(false);
        }
        return white_;
    }
    auto it = cache_.find(q.image->id);
    if (it != cache_.end() && !it->second.image.expired()) {
        if (uvScale) *uvScale = it->second.uvScale;
        return it->second.texture;
    }
    const UIImageData& img = *q.image;
    const int width = PaddedSide(img.width), height = PaddedSide(img.height);
    auto tex = Texture2D::Create(width, height);
    tex->name = "UI image";
    // UIImageData rows run top first; textures bottom first. Past the image, its last column and its top
    // row are repeated.
    auto dst = tex->data();
    const size_t row = size_t(img.width) * 4, texRow = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const int from = std::max(img.height - 1 - y, 0);
        uint8_t* out = &dst[size_t(y) * texRow];
        if (img.width > 0) std::memcpy(out, &img.rgba[size_t(from) * row], row);
        for (int x = img.width; x < width && img.width > 0; ++x)
            std::memcpy(out + size_t(x) * 4, out + row - 4, 4);
    }
    tex->Apply(false);
    ++uploads;
    const glm::vec2 scale(width > 0 ? float(img.width) / float(width) : 1.f,
                          height > 0 ? float(img.height) / float(height) : 1.f);
    cache_[img.id] = {q.image, tex, scale};
    if (uvScale) *uvScale = scale;
    return tex;
}

void GraphicsUIRenderer::Draw(const UIDrawList& list) {
    // Forget the textures of images that are gone.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = it->second.image.expired() ? cache_.erase(it) : std::next(it);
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
        glm::vec2 uvScale(1.f);
        std::shared_ptr<Texture> tex = TextureOf(first, &uvScale);
        size_t j = i + 1;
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
            const glm::vec2 lo = q.uvMin * uvScale, hi = q.uvMax * uvScale;
            glm::vec2 uv[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
            uint32_t base = uint32_t(mesh_->vertices.size());
            for (int c = 0; c < 4; ++c)
                mesh_->vertices.push_back({glm::vec3(q.corners[c] * k, 0.f), uv[c], q.color});
            for (uint32_t idx : {0u, 1u, 2u, 0u, 2u, 3u}) mesh_->indices.push_back(base + idx);
        }
        mesh_->MarkChanged();
        DrawState state;
        if (first.clipped) {
            int x0 = int(std::floor(first.clip.x * k.x)), y0 = int(std::floor(first.clip.y * k.y));
            int x1 = int(std::ceil((first.clip.x + first.clip.width) * k.x));
            int y1 = int(std::ceil((first.clip.y + first.clip.height) * k.y));
            state.scissor = RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        }
        if (first.material) {
            Material m = *first.material;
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
