// UI texts: DejaVu Sans (English and Cyrillic), size in UI units, colour, alignment in the rectangle,
// wrapping at the rectangle's width, explicit line breaks ("\n").
//
// Measuring and rasterising go through a TextBackend. The headless one has fixed metrics (every code point
// 0.55 of the size wide, a space 0.3, lines 1.17 of the size apart) and paints each glyph as a filled box,
// so layout and "text drawn here" checks work without fonts; the SDL2_ttf one (platform/sdl/TtfText.cpp)
// measures and draws DejaVu Sans. Line breaking is shared: it asks the backend for run widths.
//
// A text is rasterised only when what it shows changes (its string, size, wrap width, alignment or the
// screen scale): the pixels are kept with the text and drawn as one quad tinted by `color`.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class TextBackend {
  public:
    virtual ~TextBackend() = default;
    // Distance between baselines for a font of `size` units, in the same units.
    virtual float LineHeight(float size) = 0;
    // Width of a run of text (no line breaks) at `size`.
    virtual float Width(std::string_view utf8, float size) = 0;
    // White text, alpha = coverage, for the given lines at `pixelSize` pixels; each line aligned in the
    // image's width by `align` (0 left, 0.5 centre, 1 right). Null when nothing could be drawn.
    virtual std::shared_ptr<UIImageData> Rasterise(const std::vector<std::string>& lines, float pixelSize,
                                                   float align) = 0;
};

class HeadlessTextBackend : public TextBackend {
  public:
    float LineHeight(float size) override { return size * 1.17f; }
    float Width(std::string_view utf8, float size) override;
    std::shared_ptr<UIImageData> Rasterise(const std::vector<std::string>& lines, float pixelSize,
                                           float align) override;
};

class Text : public Graphic {
  public:
    std::string text;
    float fontSize = 44.f;  // UI units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at the rectangle's width (else they overflow)
    // Unwrapped, a line wider than the rectangle is cut to fit with "…" at its end instead of running
    // past it (a device name in its button).
    bool ellipsis = false;
    float lineSpacing = 1.f;  // multiplier of the backend's line height

    // Texts do not take hits unless asked to (captions and tips never stop a press meant for what lies
    // under them; a button's own caption is its child and counts as the button anyway).
    Text() { raycastTarget = false; }

    // The lines as they will be shown in a rectangle `width` units wide.
    std::vector<std::string> Lines(float width) const;
    std::vector<std::string> Lines() { return Lines(rectTransform()->rect().width); }
    // Size the text needs: the widest line unwrapped, and the height of the lines wrapped at the
    // rectangle's current width (or at `width`).
    float preferredWidth() const;
    float preferredHeight() { return PreferredHeight(rectTransform()->rect().width); }
    float PreferredHeight(float width) const;

    void Emit(UIDrawList& list, const glm::mat4& toScreen, float alpha) override;

    // The pixels drawn last (null before the first draw or for an empty text).
    const std::shared_ptr<UIImageData>& raster() const { return raster_; }

    static void SetBackend(std::unique_ptr<TextBackend> backend);
    static TextBackend& backend();
    // Rasterisations since the process started (caching checks).
    static inline long rasterCount = 0;
    // Bumped by SetBackend, so texts drawn by the previous backend are rasterised again.
    static inline int backendGeneration = 0;

  private:
    // What the raster was made from.
    struct RasterKey {
        std::string text;
        float fontSize = 0, width = 0;
        int alignment = 0;
        float scale = 0, lineSpacing = 0;
        bool wrap = false, ellipsis = false;
        int generation = -1;
        bool operator==(const RasterKey&) const = default;
    };
    RasterKey rasterKey_;
    std::shared_ptr<UIImageData> raster_;
};

// UTF-8 helpers shared by the text code: the byte length of the code point starting at s[i], and the
// number of code points.
size_t Utf8Step(std::string_view s, size_t i);
size_t Utf8Length(std::string_view s);
