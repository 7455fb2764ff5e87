// What the UI pass hands to a renderer: a list of textured quads in drawing order, in screen pixels
// (origin bottom-left), each with its colour, its clip rectangle and, optionally, a material.
//
// Pixels made on the CPU (generated sprites, rasterised texts) travel as UIImageData; a renderer uploads
// one once and keeps its texture while the UIImageData lives (look it up by `id`). Textures and render
// targets the game made itself travel as `texture`.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/RectTransform.h"

class Texture;
class Material;
class Graphic;

// RGBA8 pixels, straight (not premultiplied) alpha, first row at the top.
struct UIImageData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // Unique for the life of the process; a new image gets a new id.
    uint64_t id = 0;
    UIImageData();
    UIImageData(int w, int h);
    glm::vec4 Pixel(int x, int y) const;  // 0..1
};

struct UIQuad {
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    glm::vec2 corners[4];
    // Texture coordinates of the bottom-left and top-right corners (v = 0 at the image's bottom row).
    glm::vec2 uvMin{0.f}, uvMax{1.f};
    glm::vec4 color{1.f};                      // straight alpha, the group opacity already multiplied in
    std::shared_ptr<const UIImageData> image;  // or
    std::shared_ptr<Texture> texture;          // or neither: a flat colour
    std::shared_ptr<Material> material;        // drawn with this material when set
    bool clipped = false;
    UIRect clip;  // screen pixels, when clipped
    const Graphic* source = nullptr;
};

struct UIDrawList {
    std::vector<UIQuad> quads;
    glm::vec2 screen{0.f};
    void Clear() { quads.clear(); }
};

// Where the UI pass sends its quads. The headless one keeps the last frame's list for tests; the GL one
// draws it over the 3D view.
class UIRenderBackend {
  public:
    virtual ~UIRenderBackend() = default;
    virtual void Draw(const UIDrawList& list) = 0;
};

class HeadlessUIRenderer : public UIRenderBackend {
  public:
    void Draw(const UIDrawList& list) override {
        last = list;
        ++frames;
    }
    UIDrawList last;
    int frames = 0;
};
