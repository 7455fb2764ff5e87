/*
 * Scrolls by changing only the y of the content's anchored position, where 0 shows the top and
 * Range() shows the bottom. Drag and wheel input shift y and clamp it at once; LateUpdate clamps
 * again, which corrects the position after the content or view changes size.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"

RectTransform* ScrollRect::View() {
    return viewport ? viewport.get() : rectTransform();
}

float ScrollRect::Range() {
    RectTransform* c = content.get();
    if (!c) return 0.f;
    // Content 500 high in a view 200 high gives 300; shorter content gives 0, so the bounds Clamp
    // passes to std::clamp stay in order.
    return std::max(0.f, c->rect().height - View()->rect().height);
}

void ScrollRect::Clamp() {
    RectTransform* c = content.get();
    if (!c) return;
    glm::vec2 p = c->anchoredPosition();
    float y = std::clamp(p.y, 0.f, Range());
    if (y != p.y) c->SetAnchoredPosition({p.x, y});
}

float ScrollRect::verticalNormalizedPosition() {
    float range = Range();
    if (range <= 0.f || !content) return 1.f;
    // At y = 75 in a range of 300 this is 0.75.
    return 1.f - content->anchoredPosition().y / range;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    if (!content) return;
    glm::vec2 p = content->anchoredPosition();
    content->SetAnchoredPosition({p.x, (1.f - std::clamp(v, 0.f, 1.f)) * Range()});
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c || !vertical) return;
    // The pointer's movement in the content's parent space.
    RectTransform* parent = c->parentRect();
    if (!parent) return;
    float dy =
        Canvas::ScreenToLocal(parent, e.position).y - Canvas::ScreenToLocal(parent, e.position - e.delta).y;
    glm::vec2 p = c->anchoredPosition();
    c->SetAnchoredPosition({p.x, p.y + dy});
    Clamp();
}

void ScrollRect::OnScroll(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c || !vertical) return;
    glm::vec2 p = c->anchoredPosition();
    // A wheel step away from the user shows what lies above: the content moves down.
    c->SetAnchoredPosition({p.x, p.y - e.scrollDelta.y * scrollSensitivity});
    Clamp();
}
