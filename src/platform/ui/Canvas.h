// The root UI surface. Everything of the game's 2D UI lives under a scene object with a Canvas.
//
// Reference size: 1080 x 1920 UI units in portrait. The surface is scaled to the window by its height
// (scale = drawable height / 1920) and centred, so a wider window shows more UI units across; a window
// narrower than 9:16 (most phones) is scaled by its width instead (scale = drawable width / 1080), so it
// shows all 1080 units across and more than 1920 units up and down. It is drawn over the 3D view.
//
// Spaces:
//   screen   drawable pixels, origin bottom-left, y up (Input::mousePosition, viewports)
//   world    the Transform world space of UI objects; for this overlay surface it equals screen space, so a
//            screen point is its own world point (Sys::UIIntersects relies on this)
//   surface  UI units from the surface's centre, y up (the surface's own local space)
//   local    a RectTransform's own space (its pivot at the origin)
//
// The canvas also runs the UI's pointer dispatch for the standard controls (buttons, toggles, sliders,
// input fields, scroll views, pointer-down triggers) in the input slot of the frame, after Input has
// taken this frame's events, and draws itself in the UI slot.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIDraw.h"

struct UIHit {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
};

class Canvas : public Component {
  public:
    static constexpr float kReferenceWidth = 1080.f;
    static constexpr float kReferenceHeight = 1920.f;

    // Later canvases with a higher order draw above and are hit first.
    int sortingOrder = 0;

    // The drawable size in pixels every overlay surface fits: the renderer's screen (Screen::width and
    // height), unless SetScreenSize fixed another (tests); SetScreenSize({0, 0}) follows the screen again.
    static glm::vec2 screenSize();
    static void SetScreenSize(glm::vec2 pixels);
    // Drawable pixels per UI unit.
    static float scaleFactor();

    RectTransform* rectTransform() { return EnsureRect(gameObject()); }
    // The surface's size in UI units: 1920 high and wider on a wider window, 1080 wide and higher on one
    // narrower than 9:16 (the same for every canvas: surfaceSize needs none at hand).
    glm::vec2 size() const { return surfaceSize(); }
    static glm::vec2 surfaceSize();

    glm::vec2 ScreenToSurface(glm::vec2 screen) const;
    glm::vec2 SurfaceToScreen(glm::vec2 surface) const;
    // A screen point in a rectangle's local space, and a rectangle's local point on the screen.
    static glm::vec2 ScreenToLocal(RectTransform* rt, glm::vec2 screen);
    static glm::vec2 LocalToScreen(RectTransform* rt, glm::vec2 local);

    // Every graphic under the screen point that takes hits, topmost first (see Graphic.h for the rules).
    std::vector<UIHit> RaycastAll(glm::vec2 screen);
    // The same across every live canvas, higher sorting order first.
    static std::vector<UIHit> RaycastAllCanvases(glm::vec2 screen);

    // Lays out the tree (rectangles, layout groups, fitted sizes) and appends its quads in drawing order.
    void Collect(UIDrawList& list);
    // Recomputes rectangles and layout groups of the whole tree now.
    void Layout();

    // Where every canvas draws: through the renderer (Graphics, GraphicsUIRenderer.h) unless another is
    // set (the HeadlessUIRenderer keeps the list only). Not owned; nullptr: back to the renderer.
    static void SetRenderBackend(UIRenderBackend* backend);
    static UIRenderBackend* renderBackend();
    static HeadlessUIRenderer& headlessRenderer();

    // The live canvases, by sorting order then creation.
    static std::vector<Canvas*> All();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void FitToScreen();
};

// Hooks the UI into the scene's frame: Input's per-frame step and the pointer dispatch in the input slot,
// drawing in the UI slot. Idempotent per scene; the first Canvas does it. The window's event pump must be
// in the input slot before it (Window::AttachTo before the scene is loaded), else events arrive a frame
// late.
namespace UIRuntime {
void Install(Scene& scene);
// The pointer dispatch of one frame (called from the input slot).
void Dispatch();
// Draws every live canvas through the render backend (called from the UI slot).
void Render();
// The quads of the last Render, whatever backend drew them.
const UIDrawList& lastDrawList();
// The object the primary pointer pressed last, while it is held (for tests and the input field).
GameObject* pressedObject();
// The input field that has the keyboard (set by a click on it), if any.
Component* focused();
void SetFocused(Component* component);
}  // namespace UIRuntime
