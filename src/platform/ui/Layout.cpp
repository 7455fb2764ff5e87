/*
 * Measures and places vertical stacks of UI elements. PreferredHeightOf and
 * VerticalLayoutGroup::PreferredHeight call each other, so a nested group is measured through its
 * whole subtree. Apply sets widths, then optionally the group's own height, then child positions;
 * LayoutTree runs it on both sides of the descent into the children.
 */
#include "platform/ui/Layout.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

float PreferredHeightOf(GameObject* o) {
    // An explicit preferred height skips measuring the content. An unset minimum is -1, so it
    // never wins the max here.
    if (auto* e = o->GetComponent<LayoutElement>(); e && e->enabled() && e->preferredHeight >= 0)
        return std::max(e->preferredHeight, e->minHeight);
    float h = 0;
    if (auto* g = o->GetComponent<VerticalLayoutGroup>(); g && g->enabled())
        h = g->PreferredHeight();
    else if (auto* t = o->GetComponent<Text>(); t && t->enabled())
        h = t->preferredHeight();
    else if (auto* rt = o->GetComponent<RectTransform>())
        h = rt->rect().height;
    if (auto* e = o->GetComponent<LayoutElement>(); e && e->enabled()) h = std::max(h, e->minHeight);
    return h;
}

namespace {
// Measuring and placing must both use this test, or the fitted height would not match the rows
// placed.
bool InLayout(GameObject* child) {
    if (!child->activeSelf() || !child->GetComponent<RectTransform>()) return false;
    auto* e = child->GetComponent<LayoutElement>();
    return !(e && e->enabled() && e->ignoreLayout);
}
}  // namespace

float VerticalLayoutGroup::PreferredHeight() {
    GameObject* o = gameObject();
    float h = padding.z + padding.w;
    int n = 0;
    for (int i = 0; i < o->childCount(); ++i) {
        GameObject* c = o->GetChild(i);
        if (!InLayout(c)) continue;
        h += PreferredHeightOf(c);
        ++n;
    }
    // Gaps lie only between children: top and bottom padding of 10, spacing 5 and heights 40 and
    // 60 give 20 + 100 + 5 = 125.
    if (n > 1) h += spacing * float(n - 1);
    return h;
}

void VerticalLayoutGroup::Apply() {
    GameObject* o = gameObject();
    RectTransform* self = EnsureRect(o);
    float width = self->rect().width - padding.x - padding.y;
    // Children's widths first: a wrapped text's height depends on it.
    for (int i = 0; i < o->childCount(); ++i) {
        GameObject* c = o->GetChild(i);
        if (!InLayout(c)) continue;
        auto* rt = c->GetComponent<RectTransform>();
        if (controlChildWidth) {
            // Pinning the anchors to one point makes sizeDelta the size itself, so the width below
            // is exact.
            rt->SetAnchors({0.f, 1.f}, {0.f, 1.f});
            rt->SetSizeDelta({width, rt->sizeDelta().y});
        }
    }
    // Must precede placement, because each child's local position is derived from this rectangle's
    // top edge.
    if (fitHeight) self->SetSize({self->rect().width, PreferredHeight()});
    float y = -padding.z;
    for (int i = 0; i < o->childCount(); ++i) {
        GameObject* c = o->GetChild(i);
        if (!InLayout(c)) continue;
        auto* rt = c->GetComponent<RectTransform>();
        float h = PreferredHeightOf(c);
        rt->SetAnchors({0.f, 1.f}, {0.f, 1.f});
        // With a top-left pivot, y is the child's top edge. For top padding 10, spacing 5 and a
        // first height of 40, the children start at -10 and -55.
        rt->SetPivot({0.f, 1.f});
        rt->SetSizeDelta({controlChildWidth ? width : rt->sizeDelta().x, h});
        rt->SetAnchoredPosition({padding.x, y});
        y -= h + spacing;
    }
}

void LayoutTree(GameObject* root) {
    if (!root->activeSelf()) return;
    // Parents set their children's widths before the children lay out their own content, and fit their
    // heights after: apply once on the way down (widths) and once on the way up (heights).
    auto* group = root->GetComponent<VerticalLayoutGroup>();
    bool active = group && group->enabled();
    if (active) group->Apply();
    for (int i = 0; i < root->childCount(); ++i) LayoutTree(root->GetChild(i));
    // A nested group passes widths on to its own texts only during the descent, so wrapped heights
    // measured in the first pass may be stale; this pass measures and places again.
    if (active) group->Apply();
}
