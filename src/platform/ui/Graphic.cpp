/*
 * Makes simple sprites in memory and turns UI graphics into textured quads. The shape sprites are
 * white images whose alpha holds the form, so the colour comes from the graphic that shows them.
 * Canvas::Collect passes each graphic its matrix and group opacity; Emit splits the rectangle into
 * pieces, and PushQuad transforms and appends them. HitArea answers the canvas's raycasts, and the
 * group functions at the end climb from one object to the root to get what the canvas walk gathers
 * on its way down.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/ui/Canvas.h"

// ------------------------------------------------------------------------------------------- Sprites

namespace {

// Coverage of a pixel by a shape whose signed distance (negative inside) at the pixel centre is d.
float Coverage(float d) {
    // A ramp one pixel wide gives smooth edges: d = -0.5 is full, 0 is half and 0.5 is empty.
    return std::clamp(0.5f - d, 0.f, 1.f);
}

// Fills a white image from a signed-distance function of the pixel centre (origin bottom-left).
template <class Dist>
std::shared_ptr<UIImageData> Shape(int w, int h, int outline, float fillAlpha, float outlineAlpha,
                                   Dist dist) {
    auto img = std::make_shared<UIImageData>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Samples at pixel centres. Image rows run from the top while the distance function
            // has y up, so with h = 4 row 0 is sampled at y = 3.5.
            float px = float(x) + 0.5f, py = float(h - 1 - y) + 0.5f;
            float d = dist(px, py);
            float a = Coverage(d) * fillAlpha;
            if (outline > 0) {
                // The ring between the edge and `outline` pixels inside it.
                float ring = Coverage(d) * (1.f - Coverage(d + float(outline)));
                // Blends from fill to outline by the ring's share. With an outline of 2, a pixel
                // at d = -1 has ring 1 and takes outlineAlpha; at d = -5 the ring is 0 and
                // fillAlpha remains.
                a = a * (1.f - ring) + outlineAlpha * ring;
            }
            uint8_t* p = &img->rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
        }
    }
    return img;
}

template <class Key>
std::shared_ptr<Sprite> Cached(std::map<Key, std::weak_ptr<Sprite>>& cache, const Key& key,
                               const std::function<std::shared_ptr<Sprite>()>& make) {
    // The cache holds weak references: a sprite lives as long as someone uses it, and an expired
    // entry is made anew. Callers with the same key share one object, so a change to it shows
    // everywhere. There is no lock.
    if (auto s = cache[key].lock()) return s;
    auto s = make();
    cache[key] = s;
    return s;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Rect() {
    static std::weak_ptr<Sprite> cache;
    if (auto s = cache.lock()) return s;
    auto s = std::make_shared<Sprite>();
    auto img = std::make_shared<UIImageData>(4, 4);
    std::fill(img->rgba.begin(), img->rgba.end(), uint8_t(255));
    s->image = img;
    s->name = "Rect";
    cache = s;
    return s;
}

std::shared_ptr<Sprite> Sprite::RoundedRect(int radius, int outline, float fillAlpha, float outlineAlpha) {
    static std::map<std::tuple<int, int, float, float>, std::weak_ptr<Sprite>> cache;
    // Clamped before the key is built, so radius 0 and radius 1 share an entry.
    radius = std::max(radius, 1);
    return Cached<std::tuple<int, int, float, float>>(cache, {radius, outline, fillAlpha, outlineAlpha}, [&] {
        // Two pixels more than the corners need. Radius 8 gives an 18-pixel image with borders of
        // 9, so the borders meet in the middle and the stretched slices sample the centre line at
        // uv 0.5.
        int n = 2 * radius + 2;
        float r = float(radius);
        auto s = std::make_shared<Sprite>();
        s->image = Shape(n, n, outline, fillAlpha, outlineAlpha, [&](float x, float y) {
            // Distance to a rounded square of side n with corner radius r.
            float hx = float(n) * 0.5f, hy = float(n) * 0.5f;
            // hx - r is 1 for every radius. With radius 8, the corner pixel (0.5, 0.5) has qx = qy
            // = 7.5 and a distance of about 2.6, so it is empty; the edge pixel (0.5, 9.5) gives
            // -0.5 and is full.
            float qx = std::fabs(x - hx) - (hx - r), qy = std::fabs(y - hy) - (hy - r);
            float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
            return outside + std::min(std::max(qx, qy), 0.f) - r;
        });
        float b = float(radius + 1);
        s->border = glm::vec4(b);
        s->name = "RoundedRect";
        return s;
    });
}

std::shared_ptr<Sprite> Sprite::Circle(int diameter, int outline, float fillAlpha, float outlineAlpha) {
    static std::map<std::tuple<int, int, float, float>, std::weak_ptr<Sprite>> cache;
    // No border is set on a circle, so a Sliced image shows it as one stretched quad.
    diameter = std::max(diameter, 2);
    return Cached<std::tuple<int, int, float, float>>(
        cache, {diameter, outline, fillAlpha, outlineAlpha}, [&] {
            auto s = std::make_shared<Sprite>();
            float c = float(diameter) * 0.5f;
            s->image = Shape(diameter, diameter, outline, fillAlpha, outlineAlpha,
                             [&](float x, float y) { return std::hypot(x - c, y - c) - c; });
            s->name = "Circle";
            return s;
        });
}

std::shared_ptr<Sprite> Sprite::VerticalGradient(glm::vec4 bottom, glm::vec4 top, int height) {
    auto s = std::make_shared<Sprite>();
    // At least two rows, or the division by height - 1 below would be by zero. This sprite is not
    // cached: each call makes a new one.
    height = std::max(height, 2);
    auto img = std::make_shared<UIImageData>(1, height);
    for (int y = 0; y < height; ++y) {
        // Row 0 is the top.
        float t = 1.f - float(y) / float(height - 1);
        // Three rows give t = 1, 0.5 and 0. The colours must lie in 0 to 1, since the bytes are
        // written without clamping.
        glm::vec4 c = bottom + (top - bottom) * t;
        for (int k = 0; k < 4; ++k) img->rgba[size_t(y) * 4 + size_t(k)] = uint8_t(std::lround(c[k] * 255.f));
    }
    s->image = img;
    s->name = "VerticalGradient";
    return s;
}

std::shared_ptr<Sprite> Sprite::SoftCircle(int diameter) {
    auto s = std::make_shared<Sprite>();
    diameter = std::max(diameter, 2);
    auto img = std::make_shared<UIImageData>(diameter, diameter);
    float c = float(diameter) * 0.5f;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            // The distance is in radii, 0 at the centre and 1 at the rim. Beyond it, in the
            // corners, the clamp keeps alpha at 0.
            float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
            float a = std::clamp(1.f - d, 0.f, 1.f);
            uint8_t* p = &img->rgba[(size_t(y) * size_t(diameter) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            // Squaring makes the glow fall off quickly and end softly: halfway out, 0.5 becomes
            // 0.25, stored as 64.
            p[3] = uint8_t(std::lround(a * a * 255.f));
        }
    s->image = img;
    s->name = "SoftCircle";
    return s;
}

// ------------------------------------------------------------------------------------------- Graphics

bool Graphic::HitArea(glm::vec2 screenPoint) {
    RectTransform* rt = rectTransform();
    glm::vec2 local = rt->WorldToLocal(glm::vec3(screenPoint, 0.f));
    UIRect r = rt->rect();
    // The padding is left, bottom, right, top in local units. Positive values shrink the area and
    // negative ones enlarge it: a width of 100 with 10 on both sides leaves 80.
    r.x += raycastPadding.x;
    r.y += raycastPadding.y;
    r.width -= raycastPadding.x + raycastPadding.z;
    r.height -= raycastPadding.y + raycastPadding.w;
    return r.Contains(local);
}

namespace {

void PushQuad(UIDrawList& list, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo,
              glm::vec2 uvHi, glm::vec4 color, const Graphic* g) {
    // Drops empty pieces, so callers need not check for a zero fill, a missing border or a
    // collapsed middle.
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    UIQuad q;
    // Bottom-left, top-left, top-right, bottom-right; uvMin belongs to the first corner and uvMax
    // to the third.
    glm::vec2 c[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) q.corners[i] = glm::vec2(m * glm::vec4(c[i], 0.f, 1.f));
    q.uvMin = uvLo;
    q.uvMax = uvHi;
    q.color = color;
    q.material = g->material;
    q.source = g;
    list.quads.push_back(std::move(q));
}

}  // namespace

void Image::Emit(UIDrawList& list, const glm::mat4& m, float alpha) {
    UIRect r = rectTransform()->rect();
    glm::vec4 c = color * tint;
    // The group opacity scales alpha only; the colour channels are not premultiplied.
    c.a *= alpha;
    size_t first = list.quads.size();
    const auto img = sprite ? sprite->image : nullptr;
    // A Sliced image with no sprite image or no border falls through to the single quad at the
    // end.
    if (type == Type::Sliced && img && sprite->border != glm::vec4(0.f)) {
        // Nine quads: the border keeps its size (in UI units), the middle stretches.
        float unitsPerPixel =
            (100.f / std::max(sprite->pixelsPerUnit, 1e-3f)) / std::max(pixelsPerUnitMultiplier, 1e-3f);
        // At 100 pixels per unit and a multiplier of 1, one image pixel is one UI unit; doubling
        // either halves the border on screen.
        glm::vec4 b = sprite->border * unitsPerPixel;  // l, b, r, t in units
        // Borders larger than the rectangle shrink together.
        float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.f;
        // Opposite borders keep their proportion. With 9 + 9 units on a height of 12 the factor is
        // 2/3, so each becomes 6 and the middle row vanishes.
        float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.f;
        float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
        float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
        float W = float(img->width), H = float(img->height);
        // Taken from the unscaled pixel border, so a shrunk corner still shows its whole piece of
        // the image, squeezed.
        float us[4] = {0.f, sprite->border.x / W, 1.f - sprite->border.z / W, 1.f};
        float vs[4] = {0.f, sprite->border.y / H, 1.f - sprite->border.w / H, 1.f};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Leaves a hollow frame.
                if (i == 1 && j == 1 && !fillCenter) continue;
                PushQuad(list, m, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                         {us[i + 1], vs[j + 1]}, c, this);
            }
    } else if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.f, 1.f);
        // Fills from left to right and crops the image along with the rectangle instead of
        // squeezing it: 0.25 of a width of 200 is 50 units with u from 0 to 0.25.
        PushQuad(list, m, r.min(), {r.x + r.width * f, r.y + r.height}, {0.f, 0.f}, {f, 1.f}, c, this);
    } else {
        PushQuad(list, m, r.min(), r.max(), {0.f, 0.f}, {1.f, 1.f}, c, this);
    }
    // Stamps the image on just the quads added here; it is null when there is no sprite.
    for (size_t i = first; i < list.quads.size(); ++i) list.quads[i].image = img;
}

void RawImage::Emit(UIDrawList& list, const glm::mat4& m, float alpha) {
    UIRect r = rectTransform()->rect();
    glm::vec4 c = color * tint;
    c.a *= alpha;
    size_t first = list.quads.size();
    PushQuad(list, m, r.min(), r.max(), uvRect.min(), uvRect.max(), c, this);
    // Runs at most once, and not at all when the rectangle is empty. Both sources are passed on,
    // leaving the choice to the backend.
    for (size_t i = first; i < list.quads.size(); ++i) {
        list.quads[i].texture = texture;
        list.quads[i].image = image;
    }
}

// ------------------------------------------------------------------------------------------- Groups

float GroupAlpha(const GameObject* object) {
    // Alphas of 0.5 and 0.8 up the chain give 0.4. A null object gives 1.
    float a = 1.f;
    for (const GameObject* o = object; o; o = o->parent()) {
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) {
            a *= g->alpha;
            // Tested after multiplying, so the group's own alpha counts and only those above it
            // are left out, as in the canvas walk. A disabled group is passed over, this flag
            // included.
            if (g->ignoreParentGroups) break;
        }
    }
    return a;
}

bool GroupsAllowInteraction(const GameObject* object) {
    for (const GameObject* o = object; o; o = o->parent()) {
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) {
            // Checked before ignoreParentGroups, so a group that ignores its parents can still
            // refuse for itself. Separate from blocksRaycasts: the canvas walk does not read
            // interactable, so such an object still takes hits.
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}
