#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/ui/GraphicsUIRenderer.h"
#include "platform/ui/Layout.h"

namespace {

// Set by SetScreenSize (tests, a fixed-size view); zero: follow the renderer's drawable size.
glm::vec2 g_screenOverride{0.f};
// Not owned. OnEnable appends and OnDisable or OnDestroy removes, so the order is that of the last
// enabling.
std::vector<Canvas*> g_canvases;
UIRenderBackend* g_backend = nullptr;
UIDrawList g_lastList;

// Pointer state that must survive from one frame to the next. Each target is read through get()
// and checked for null before use.
struct DispatchState {
    Ref<GameObject> pressTarget;  // got OnPointerDown
    Ref<GameObject> clickTarget;  // gets OnPointerClick if the release lands on it
    Ref<GameObject> dragTarget;
    Ref<GameObject> hovered;
    Ref<Component> focused;
    glm::vec2 pressPosition{0.f};
    glm::vec2 lastPosition{0.f};
    bool dragging = false;
};
// A function-local static is built on first use, so the reset hook and Install can reach it
// whatever the order of static initialisation.
DispatchState& D() {
    static DispatchState d;
    return d;
}

const bool g_reset = Scene::AddStaticReset([] {
    g_canvases.clear();
    D() = DispatchState{};
});

// Pixels the pointer moves, while held, before a drag begins.
constexpr float kDragThreshold = 10.f;

// The axis-aligned box around the four world corners. For a rotated rectangle it is larger than
// the shape: a 100 x 100 mask turned by 45 degrees clips to about 141 x 141.
UIRect ScreenBounds(RectTransform* rt) {
    glm::vec3 c[4];
    rt->GetWorldCorners(c);
    glm::vec2 lo(c[0]), hi(c[0]);
    for (auto& p : c) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Rectangles that do not overlap give a width or height of 0, never a negative one. {0, 0, 100,
// 100} with {80, 50, 100, 100} gives {80, 50, 20, 50}.
UIRect Intersect(const UIRect& a, const UIRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Walks the tree under `o` in drawing order (an object, then its children in sibling order), with the
// group opacity, the raycast blocking and the mask clip in force at each object.
struct WalkState {
    float alpha = 1.f;
    bool blocks = true;
    bool clipped = false;
    UIRect clip;
};

// The state is passed by value, so what a group or mask changes reaches its descendants but not
// its siblings. An inactive object ends the walk for its whole subtree.
template <class Visit>
void Walk(GameObject* o, WalkState st, const Visit& visit) {
    if (!o->activeSelf()) return;
    // The group counts for its own object too, as this runs before the visit. Nested alphas of 0.5
    // and 0.5 give 0.25; with ignoreParentGroups on the inner one, the result is 0.5. The mask
    // clip is not reset by it.
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) {
        if (g->ignoreParentGroups) {
            st.alpha = 1.f;
            st.blocks = true;
        }
        st.alpha *= g->alpha;
        st.blocks = st.blocks && g->blocksRaycasts;
    }
    RectTransform* rt = o->GetComponent<RectTransform>();
    // The rectangle is synced before the visit because the visitors read the transform and the
    // corners.
    if (rt) rt->Sync();
    visit(o, st);
    // Applied after the visit, so a mask clips its descendants and not the graphics on its own
    // object. Nested masks narrow the clip to their overlap.
    if (auto* m = o->GetComponent<RectMask2D>(); m && m->enabled() && rt) {
        UIRect b = ScreenBounds(rt);
        st.clip = st.clipped ? Intersect(st.clip, b) : b;
        st.clipped = true;
    }
    for (int i = 0; i < o->childCount(); ++i) Walk(o->GetChild(i), st, visit);
}

// Climbs from the hit object to the nearest one with an enabled behaviour for any of the kinds in
// the bit mask. This is how a press on a button's label reaches the button. Null in gives null
// out.
GameObject* FindHandler(GameObject* from, int kind) {
    for (GameObject* o = from; o; o = o->parent())
        for (auto* b : o->GetComponents<UIBehaviour>())
            if ((b->Handles() & kind) && b->isActiveAndEnabled()) return o;
    return nullptr;
}

// Calls every enabled behaviour of that kind on this one object; it does not climb, so callers
// pass what FindHandler returned.
template <class Call>
void Send(GameObject* target, int kind, const Call& call) {
    if (!target) return;
    for (auto* b : target->GetComponents<UIBehaviour>())
        if ((b->Handles() & kind) && b->isActiveAndEnabled()) call(*b);
}

}  // namespace

// ------------------------------------------------------------------------------------------- Canvas

glm::vec2 Canvas::screenSize() {
    // Both sides must reach 1, so the default of zero, or SetScreenSize({0, 0}), falls through to
    // the renderer's size.
    if (g_screenOverride.x >= 1.f && g_screenOverride.y >= 1.f) return g_screenOverride;
    const glm::vec2 s{float(Screen::width()), float(Screen::height())};
    // A window being minimised can report no area; keep the layout sane.
    return s.x >= 1.f && s.y >= 1.f ? s : glm::vec2(kReferenceWidth, kReferenceHeight);
}

void Canvas::SetScreenSize(glm::vec2 pixels) {
    g_screenOverride = pixels;
    // Refits the live canvases at once, so conversions and rectangles agree before the next
    // Layout.
    for (Canvas* c : g_canvases) c->FitToScreen();
}

float Canvas::scaleFactor() {
    const glm::vec2 screen = screenSize();
    // By the height, unless the window is narrower than the reference's 9:16 (a phone's 9:20, say): then
    // by the width, so that the 1080 units across that the screens are laid out in stay on the screen.
    return std::min(screen.y / kReferenceHeight, screen.x / kReferenceWidth);
}

glm::vec2 Canvas::surfaceSize() {
    return screenSize() / std::max(scaleFactor(), 1e-6f);
}

glm::vec2 Canvas::ScreenToSurface(glm::vec2 screen) const {
    // At 540 x 960 the screen's corner (0, 0) becomes (-270, -480) / 0.5 = (-540, -960).
    // SurfaceToScreen is the exact inverse.
    return (screen - screenSize() * 0.5f) / scaleFactor();
}

glm::vec2 Canvas::SurfaceToScreen(glm::vec2 surface) const {
    return surface * scaleFactor() + screenSize() * 0.5f;
}

glm::vec2 Canvas::ScreenToLocal(RectTransform* rt, glm::vec2 screen) {
    return rt->WorldToLocal(glm::vec3(screen, 0.f));
}

glm::vec2 Canvas::LocalToScreen(RectTransform* rt, glm::vec2 local) {
    // The parents' rectangles must be current before the point goes through the transform.
    rt->SyncChain();
    return glm::vec2(rt->transform()->TransformPoint(glm::vec3(local, 0.f)));
}

void Canvas::FitToScreen() {
    RectTransform* rt = rectTransform();
    float s = scaleFactor();
    // The root's scale turns UI units into pixels, which makes world positions below it equal
    // screen pixels.
    rt->transform()->localScale = glm::vec3(s, s, 1.f);
    rt->Place(glm::vec2(0.f), glm::vec2(0.5f), screenSize() * 0.5f, size());
}

void Canvas::Awake() {
    FitToScreen();
    UIRuntime::Install(scene());
}

void Canvas::OnEnable() {
    if (std::find(g_canvases.begin(), g_canvases.end(), this) == g_canvases.end()) g_canvases.push_back(this);
    FitToScreen();
}

void Canvas::OnDisable() {
    std::erase(g_canvases, this);
}

void Canvas::OnDestroy() {
    std::erase(g_canvases, this);
}

std::vector<Canvas*> Canvas::All() {
    // Works on a copy, so a handler that disables a canvas does not disturb a loop over the
    // result. The stable sort keeps the enabling order among equal sorting orders.
    auto all = g_canvases;
    std::stable_sort(all.begin(), all.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return all;
}

void Canvas::Layout() {
    FitToScreen();
    LayoutTree(gameObject());
}

// Does not run the layout groups; Dispatch calls Layout first. Opacity is not tested here, so a
// group with alpha 0 still takes hits unless blocksRaycasts is off.
std::vector<UIHit> Canvas::RaycastAll(glm::vec2 screen) {
    std::vector<UIHit> hits;
    if (!isActiveAndEnabled()) return hits;
    Walk(gameObject(), {}, [&](GameObject* o, const WalkState& st) {
        if (!st.blocks) return;
        if (st.clipped && !st.clip.Contains(screen)) return;
        for (auto* g : o->GetComponents<Graphic>())
            if (g->raycastTarget && g->isActiveAndEnabled() && g->HitArea(screen)) hits.push_back({g, o});
    });
    // Walk visits in drawing order, and what is drawn last lies on top, so the reversed list
    // starts with the topmost hit.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::vector<UIHit> Canvas::RaycastAllCanvases(glm::vec2 screen) {
    std::vector<UIHit> all;
    auto canvases = All();
    // Goes backwards through the drawing order, so the canvas drawn last is hit first, also among
    // equal sorting orders.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        auto hits = (*it)->RaycastAll(screen);
        all.insert(all.end(), hits.begin(), hits.end());
    }
    return all;
}

void Canvas::Collect(UIDrawList& list) {
    if (!isActiveAndEnabled()) return;
    Layout();
    list.screen = screenSize();
    Walk(gameObject(), {}, [&](GameObject* o, const WalkState& st) {
        // Skips only this object's graphics. The walk goes on, because a descendant group with
        // ignoreParentGroups can be visible again.
        if (st.alpha <= 0.f) return;
        for (auto* g : o->GetComponents<Graphic>()) {
            if (!g->isActiveAndEnabled() || g->color.a * g->tint.a <= 0.f) continue;
            // Emit may append any number of quads and knows nothing of masks, so the clip is
            // stamped on those from this index onwards.
            size_t first = list.quads.size();
            g->Emit(list, g->transform()->localToWorldMatrix(), st.alpha);
            if (st.clipped && g->maskable)
                for (size_t i = first; i < list.quads.size(); ++i) {
                    list.quads[i].clipped = true;
                    list.quads[i].clip = st.clip;
                }
        }
    });
}

void Canvas::SetRenderBackend(UIRenderBackend* backend) {
    g_backend = backend;
}

HeadlessUIRenderer& Canvas::headlessRenderer() {
    static HeadlessUIRenderer headless;
    return headless;
}

UIRenderBackend* Canvas::renderBackend() {
    static GraphicsUIRenderer graphics;
    return g_backend ? g_backend : &graphics;
}

// ------------------------------------------------------------------------------------------- Runtime

namespace UIRuntime {

void Install(Scene& scene) {
    Input::Install(scene);
    // The address of the pointer state serves as the key that keeps a second canvas from adding
    // the hooks twice.
    if (!scene.AttachOnce(&D())) return;
    scene.slots.input.push_back([] { Dispatch(); });
    scene.slots.renderUI.push_back([] { Render(); });
}

void Dispatch() {
    DispatchState& d = D();
    auto canvases = Canvas::All();
    // Hits are tested against this frame's rectangles, so layout has to come before the raycast.
    for (Canvas* c : canvases) c->Layout();

    glm::vec2 pos = Input::mousePosition();
    auto hits = Canvas::RaycastAllCanvases(pos);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    // One event object is shared by all the calls of this frame; later steps update it in place.
    PointerEventData e;
    e.position = pos;
    e.pressPosition = d.pressPosition;
    e.delta = pos - d.lastPosition;
    e.pointerPress = d.pressTarget.get();
    e.dragging = d.dragging;

    // Enter and exit follow the handler and not the graphic, so moving between two children of one
    // button sends nothing.
    GameObject* hover = FindHandler(top, UIBehaviour::kPointerEnter | UIBehaviour::kPointerExit);
    if (hover != d.hovered.get()) {
        Send(d.hovered.get(), UIBehaviour::kPointerExit, [&](UIBehaviour& b) { b.OnPointerExit(e); });
        d.hovered = hover;
        Send(hover, UIBehaviour::kPointerEnter, [&](UIBehaviour& b) { b.OnPointerEnter(e); });
    }

    if (Input::GetMouseButtonDown(0)) {
        d.pressPosition = e.pressPosition = pos;
        GameObject* down = FindHandler(top, UIBehaviour::kPointerDown);
        GameObject* click = FindHandler(top, UIBehaviour::kPointerClick);
        // The press, click and drag targets are looked up separately and may be three objects: a
        // button inside a scroll view can take the click while the view takes the drag.
        d.pressTarget = down;
        d.clickTarget = click;
        d.dragTarget = FindHandler(top, UIBehaviour::kDrag);
        d.dragging = false;
        // A press anywhere but on the focused field takes the keyboard away from it.
        if (d.focused && !(click && d.focused->gameObject() == click)) SetFocused(nullptr);
        e.pointerPress = down ? down : click;
        Send(down, UIBehaviour::kPointerDown, [&](UIBehaviour& b) { b.OnPointerDown(e); });
    }

    // The release frame is included, so a last movement still reaches the drag target before
    // OnEndDrag.
    if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)) {
        if (GameObject* drag = d.dragTarget.get()) {
            // Measured from the press point: from (100, 100) to (106, 108) is exactly 10 pixels
            // and starts the drag. Without a drag target dragging stays false, so a long move can
            // still end as a click.
            if (!d.dragging && glm::length(pos - d.pressPosition) >= kDragThreshold) {
                d.dragging = e.dragging = true;
                Send(drag, UIBehaviour::kDrag, [&](UIBehaviour& b) { b.OnBeginDrag(e); });
            }
            if (d.dragging && e.delta != glm::vec2(0.f))
                Send(drag, UIBehaviour::kDrag, [&](UIBehaviour& b) { b.OnDrag(e); });
        }
    }

    if (Input::GetMouseButtonUp(0)) {
        // Goes to the object that got the press, wherever the pointer is now, so each handler can
        // undo its pressed state.
        Send(d.pressTarget.get(), UIBehaviour::kPointerDown, [&](UIBehaviour& b) { b.OnPointerUp(e); });
        GameObject* click = FindHandler(top, UIBehaviour::kPointerClick);
        // A drag is not a click.
        if (click && click == d.clickTarget.get() && !d.dragging)
            Send(click, UIBehaviour::kPointerClick, [&](UIBehaviour& b) { b.OnPointerClick(e); });
        if (d.dragging) Send(d.dragTarget.get(), UIBehaviour::kDrag, [&](UIBehaviour& b) { b.OnEndDrag(e); });
        // Cleared only after the calls above, so pressedObject() still answers inside their
        // handlers.
        d.pressTarget = nullptr;
        d.clickTarget = nullptr;
        d.dragTarget = nullptr;
        d.dragging = false;
    }

    if (Input::mouseScrollDelta() != glm::vec2(0.f)) {
        e.scrollDelta = Input::mouseScrollDelta();
        Send(FindHandler(top, UIBehaviour::kScroll), UIBehaviour::kScroll,
             [&](UIBehaviour& b) { b.OnScroll(e); });
    }
    // Updated last, since e.delta is the distance from the previous frame's position.
    d.lastPosition = pos;
}

// The UI's share of the frame's picture hash (Graphics::PictureChanged): every quad as it would be drawn.
static void AddToPicture(const UIDrawList& list) {
    Graphics::AddToPicture(&list.screen, sizeof list.screen);
    for (const UIQuad& q : list.quads) {
        // Plain numbers, no padding: corners, uvs, colour, clip, then the identities.
        float numbers[20] = {};
        for (int c = 0; c < 4; ++c) numbers[2 * c] = q.corners[c].x, numbers[2 * c + 1] = q.corners[c].y;
        numbers[8] = q.uvMin.x, numbers[9] = q.uvMin.y, numbers[10] = q.uvMax.x, numbers[11] = q.uvMax.y;
        numbers[12] = q.color.r, numbers[13] = q.color.g, numbers[14] = q.color.b, numbers[15] = q.color.a;
        if (q.clipped)
            numbers[16] = q.clip.x, numbers[17] = q.clip.y, numbers[18] = q.clip.width,
            numbers[19] = q.clip.height;
        Graphics::AddToPicture(numbers, sizeof numbers);
        const Texture* t2 = q.texture.get();
        const uint64_t ids[5] = {
            q.image ? q.image->id : 0, uint64_t(reinterpret_cast<uintptr_t>(q.texture.get())),
            t2 ? t2->changeCount() : 0, uint64_t(reinterpret_cast<uintptr_t>(q.material.get())),
            q.clipped ? 1u : 0u};
        Graphics::AddToPicture(ids, sizeof ids);
        // A material's properties can change under the same pointer.
        if (q.material) {
            for (const auto& [name, value] : q.material->properties()) {
                Graphics::AddToPicture(name.data(), name.size());
                if (const auto* f = std::get_if<float>(&value)) Graphics::AddToPicture(f, sizeof *f);
                if (const auto* v = std::get_if<glm::vec4>(&value)) Graphics::AddToPicture(v, sizeof *v);
                if (const auto* i = std::get_if<int>(&value)) Graphics::AddToPicture(i, sizeof *i);
                if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&value)) {
                    const void* ptr = t->get();
                    Graphics::AddToPicture(&ptr, sizeof ptr);
                    if (*t) {
                        const uint64_t n = (*t)->changeCount();
                        Graphics::AddToPicture(&n, sizeof n);
                    }
                }
            }
        }
    }
}

void Render() {
    UIDrawList& list = g_lastList;
    list.Clear();
    for (Canvas* c : Canvas::All()) c->Collect(list);
    list.screen = Canvas::screenSize();
    AddToPicture(list);
    if (!Graphics::probing()) Canvas::renderBackend()->Draw(list);
}

const UIDrawList& lastDrawList() {
    return g_lastList;
}

GameObject* pressedObject() {
    // Falls back to the click target for objects that handle clicks but not presses.
    return D().pressTarget.get() ? D().pressTarget.get() : D().clickTarget.get();
}

Component* focused() {
    return D().focused.get();
}

void SetFocused(Component* component) {
    // Only stores the reference; neither the old nor the new component is notified.
    D().focused = component;
}

}  // namespace UIRuntime
