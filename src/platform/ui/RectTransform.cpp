#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

bool WorldToPlane(const glm::mat4& m, glm::vec3 world, glm::vec2& out) {
    // Where the line through `world` along z meets the plane z = 0 of the space `m` maps from: solve
    // o + u ax + v ay = world + s z. Only the x and y axes take part, so a zero depth scale (labels
    // flatten their depth) does not matter.
    glm::vec3 o(m[3]), ax(m[0]), ay(m[1]);
    glm::mat3 a(ax, ay, glm::vec3(0, 0, -1));
    float det = glm::determinant(a);
    if (std::fabs(det) < 1e-12f) {
        out = glm::vec2(NAN);
        return false;
    }
    glm::vec3 sol = glm::inverse(a) * (world - o);
    out = glm::vec2(sol.x, sol.y);
    return true;
}

RectTransform* EnsureRect(GameObject* object) {
    if (!object) return nullptr;
    if (auto* rt = object->GetComponent<RectTransform>()) return rt;
    return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    GameObject* p = gameObject()->parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

UIRect RectTransform::rect() const {
    glm::vec2 parentSize(0.f);
    if (RectTransform* p = parentRect()) parentSize = p->size();
    glm::vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Changed() {
    Sync();
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    anchorMin_ = v;
    Changed();
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    anchorMax_ = v;
    Changed();
}
void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    Changed();
}
void RectTransform::SetPivot(glm::vec2 v) {
    pivot_ = v;
    Changed();
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    anchoredPosition_ = v;
    Changed();
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    sizeDelta_ = v;
    Changed();
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    // Keep offsetMax where it is.
    glm::vec2 offsetMaxNow = offsetMax();
    glm::vec2 sizeDelta = offsetMaxNow - v;
    anchoredPosition_ = v + sizeDelta * pivot_;
    sizeDelta_ = sizeDelta;
    Changed();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    glm::vec2 offsetMinNow = offsetMin();
    glm::vec2 sizeDelta = v - offsetMinNow;
    anchoredPosition_ = offsetMinNow + sizeDelta * pivot_;
    sizeDelta_ = sizeDelta;
    Changed();
}

void RectTransform::SetSize(glm::vec2 size) {
    glm::vec2 parentSize(0.f);
    if (RectTransform* p = parentRect()) parentSize = p->size();
    sizeDelta_ = size - parentSize * (anchorMax_ - anchorMin_);
    Changed();
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    anchorMin_ = anchorMax_ = anchor;
    pivot_ = pivot;
    anchoredPosition_ = position;
    sizeDelta_ = size;
    Changed();
}

void RectTransform::Fill() {
    anchorMin_ = glm::vec2(0.f);
    anchorMax_ = glm::vec2(1.f);
    anchoredPosition_ = glm::vec2(0.f);
    sizeDelta_ = glm::vec2(0.f);
    Changed();
}

void RectTransform::Sync() {
    RectTransform* p = parentRect();
    UIRect pr = p ? p->rect() : UIRect{};
    glm::vec2 anchorRef = pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);

    if (coverSurface) {
        Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
        if (canvas && canvas->gameObject() != gameObject()) {
            // The surface's corners in world space (screen pixels), mapped into the parent's space.
            glm::vec2 screen = Canvas::screenSize();
            Transform* parent = transform()->parent();
            glm::mat4 parentToWorld = parent ? parent->localToWorldMatrix() : glm::mat4(1.f);
            glm::vec2 lo(INFINITY), hi(-INFINITY);
            for (glm::vec2 c : {glm::vec2(0, 0), glm::vec2(0, screen.y), screen, glm::vec2(screen.x, 0)}) {
                glm::vec2 q;
                WorldToPlane(parentToWorld, glm::vec3(c, 0.f), q);
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
            // A unit of margin on every side keeps the window's edge pixels inside despite rounding.
            lo -= glm::vec2(1.f);
            hi += glm::vec2(1.f);
            glm::vec2 size = hi - lo;
            // Undo this element's own scale so the scaled rectangle still covers the surface.
            glm::vec3 s = transform()->localScale;
            glm::vec2 own(std::fabs(s.x) > 1e-6f ? s.x : 1.f, std::fabs(s.y) > 1e-6f ? s.y : 1.f);
            glm::vec2 pivotPos = lo + size * pivot_;
            sizeDelta_ = size / glm::abs(own) - pr.size() * (anchorMax_ - anchorMin_);
            anchoredPosition_ = pivotPos - anchorRef;
        }
    }

    glm::vec2 local = anchorRef + anchoredPosition_;
    transform()->localPosition.x = local.x;
    transform()->localPosition.y = local.y;
}

void RectTransform::SyncChain() {
    // Top first: a child's world placement needs its parents' local positions.
    RectTransform* chain[64];
    int n = 0;
    for (GameObject* o = gameObject(); o && n < 64; o = o->parent())
        if (auto* rt = o->GetComponent<RectTransform>()) chain[n++] = rt;
    for (int i = n - 1; i >= 0; --i) chain[i]->Sync();
}

void RectTransform::SetParent(GameObject* parent, bool worldPositionStays) {
    if (!worldPositionStays) {
        gameObject()->SetParent(parent, false);
        SyncChain();
        return;
    }
    SyncChain();
    glm::vec3 pivotWorld = transform()->position();
    gameObject()->SetParent(parent, true);  // keeps world position, rotation and scale of the Transform
    // The Transform now has the right local position; express it as an anchored position.
    SetWorldPosition(pivotWorld);
}

void RectTransform::SetWorldPosition(const glm::vec3& world) {
    SyncChain();
    RectTransform* p = parentRect();
    UIRect pr = p ? p->rect() : UIRect{};
    glm::vec2 anchorRef = pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
    Transform* pt = transform()->parent();
    glm::vec2 local(world);
    if (pt) WorldToPlane(pt->localToWorldMatrix(), world, local);
    anchoredPosition_ = local - anchorRef;
    Sync();
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) {
    SyncChain();
    UIRect r = rect();
    glm::mat4 m = transform()->localToWorldMatrix();
    glm::vec2 c[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(m * glm::vec4(c[i], 0.f, 1.f));
}

glm::vec2 RectTransform::WorldToLocal(glm::vec3 world) {
    SyncChain();
    glm::vec2 local;
    WorldToPlane(transform()->localToWorldMatrix(), world, local);
    return local;
}

bool RectTransform::ContainsWorldPoint(glm::vec3 world) {
    return rect().Contains(WorldToLocal(world));
}
