#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "util/Sys.h"

namespace {

// Every object from the rectangle up to the top of its hierarchy must be active itself; the top object
// (the one without a parent) is not examined.
bool ChainActive(const GameObject* o) {
    for (; o && o->parent(); o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

bool Hits(RectTransform* rt, glm::vec3 world) {
    if (!rt || !ChainActive(rt->gameObject())) return false;
    return rt->ContainsWorldPoint(world);
}

}  // namespace

bool Sys::UIIntersects(const std::vector<RectTransform*>& rts, glm::vec2 screenPoint, Canvas* canvas) {
    // The game's surface is an overlay: its world space is screen space, so the point needs no camera.
    (void)canvas;
    glm::vec3 world(screenPoint, 0.f);
    for (RectTransform* rt : rts)
        if (Hits(rt, world)) return true;
    return false;
}

bool Sys::UIIntersects(RectTransform* rt, glm::vec2 screenPoint, Canvas* canvas) {
    return UIIntersects(std::vector<RectTransform*>{rt}, screenPoint, canvas);
}

bool Sys::UIIntersects(RectTransform* rt, glm::vec2 screenPoint) {
    return UIIntersects(rt, screenPoint, nullptr);
}

bool Sys::UIIntersects(const std::vector<RectTransform*>& rts, glm::vec2 screenPoint) {
    return UIIntersects(rts, screenPoint, nullptr);
}
