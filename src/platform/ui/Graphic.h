// UI graphics: the drawable, hit-testable elements (images, raw images; texts in Text.h), group opacity,
// the rectangular mask, and the base of every UI component that takes pointer events.
//
// A graphic takes hits when it is active and enabled, its `raycastTarget` is set, the point lies in its
// rectangle (grown by `raycastPadding`), no enclosing mask cuts the point away, and no enclosing group has
// `blocksRaycasts` off. Colour alpha does not matter: a fully transparent image still takes hits (a
// label's hider starts transparent).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "platform/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIDraw.h"

class Canvas;
struct PointerEventData;

// Base of UI components: the hooks the pointer dispatch calls. `Handles` says which of them a component
// implements so the dispatch can find the right object up the hierarchy.
class UIBehaviour : public Component {
  public:
    enum Handler : int {
        kPointerDown = 1,
        kPointerUp = 2,
        kPointerClick = 4,
        kPointerEnter = 8,
        kPointerExit = 16,
        kDrag = 32,
        kScroll = 64,
    };
    virtual int Handles() const { return 0; }
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}

    RectTransform* rectTransform() {
        if (!rect_) rect_ = EnsureRect(gameObject());
        return rect_;
    }

  private:
    RectTransform* rect_ = nullptr;  // same object: lives as long as this component
};

struct PointerEventData {
    glm::vec2 position{0.f};       // screen pixels
    glm::vec2 pressPosition{0.f};  // where the press began
    glm::vec2 delta{0.f};          // movement since the last event, pixels
    glm::vec2 scrollDelta{0.f};    // wheel steps (y > 0 away from the user)
    GameObject* pointerPress = nullptr;
    bool dragging = false;
};

// A generated or loaded picture with a 9-slice border (pixels of the image that do not stretch).
struct Sprite {
    std::shared_ptr<const UIImageData> image;
    glm::vec4 border{0.f};  // left, bottom, right, top, in image pixels
    float pixelsPerUnit = 100.f;
    std::string name;

    // Shapes made without outside art, white (tint them with the graphic's colour). Sizes in pixels.
    static std::shared_ptr<Sprite> Rect();
    // A rounded rectangle of corner `radius`, optionally with an outline of `outline` pixels drawn with
    // alpha `outlineAlpha` over a fill of alpha `fillAlpha`. Sliced: the corners keep their size.
    static std::shared_ptr<Sprite> RoundedRect(int radius, int outline = 0, float fillAlpha = 1.f,
                                               float outlineAlpha = 1.f);
    // A disc of `diameter` pixels with an anti-aliased edge, optionally outlined like RoundedRect.
    static std::shared_ptr<Sprite> Circle(int diameter, int outline = 0, float fillAlpha = 1.f,
                                          float outlineAlpha = 1.f);
    // A vertical gradient from `bottom` to `top` (these colours, not white).
    static std::shared_ptr<Sprite> VerticalGradient(glm::vec4 bottom, glm::vec4 top, int height = 256);
    // A soft round glow: alpha falls from 1 at the centre to 0 at the edge.
    static std::shared_ptr<Sprite> SoftCircle(int diameter);
};

class Graphic : public UIBehaviour {
  public:
    glm::vec4 color{1.f};
    // A second colour the standard controls drive (their state tints); drawn colour = color * tint.
    glm::vec4 tint{1.f};
    std::shared_ptr<Material> material;  // drawn with this material when set
    bool raycastTarget = true;
    glm::vec4 raycastPadding{0.f};  // left, bottom, right, top; positive values shrink the hit area
    bool maskable = true;

    // The colour as set; SetColor is the same as writing `color` (kept for the game's call sites).
    void SetColor(glm::vec4 c) { color = c; }

    // True when the screen point (pixels) is inside the hit area; masks and groups are the caller's.
    bool HitArea(glm::vec2 screenPoint);

    // Adds this graphic's quads; `toScreen` maps the rectangle's local space to screen pixels.
    virtual void Emit(UIDrawList& list, const glm::mat4& toScreen, float alpha) = 0;
};

class Image : public Graphic {
  public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    std::shared_ptr<Sprite> sprite;  // none: a flat rectangle of `color`
    Type type = Type::Simple;
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1.f;
    // Filled: the share of the image shown, left to right (0..1).
    float fillAmount = 1.f;

    void Emit(UIDrawList& list, const glm::mat4& toScreen, float alpha) override;
};

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;          // a texture or render target of the renderer
    std::shared_ptr<const UIImageData> image;  // or CPU pixels
    UIRect uvRect{0, 0, 1, 1};

    void Emit(UIDrawList& list, const glm::mat4& toScreen, float alpha) override;
};

// Group opacity: one alpha for the rectangle and all its children, and flags for the controls inside.
class CanvasGroup : public Component {
  public:
    float alpha = 1.f;
    bool interactable = true;    // standard controls inside respond only when every enclosing group allows it
    bool blocksRaycasts = true;  // false: nothing inside takes hits
    bool ignoreParentGroups = false;
};

// Children are drawn, and take hits, only inside this rectangle (axis-aligned on the screen).
class RectMask2D : public Component {};

// The combined opacity and interactable flag of the groups around an object.
float GroupAlpha(const GameObject* object);
bool GroupsAllowInteraction(const GameObject* object);
