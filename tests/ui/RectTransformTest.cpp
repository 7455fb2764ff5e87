#include <gtest/gtest.h>

#include "UIFixture.h"
#include "util/Sys.h"

namespace {

using RectTransformTest = UIFixture;

void ExpectVec(glm::vec2 a, glm::vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// By the height where the window is at least as wide as 9:16 (more units across), by the width where it is
// narrower (a phone's 9:20: more units up and down), centred either way.
TEST_F(RectTransformTest, CanvasScalesByHeightOrNarrowWindowsByWidthAndCentres) {
    struct Case {
        glm::vec2 screen;
        float scale;
        glm::vec2 size, above480OnScreen, bottomLeftOnSurface;
    };
    const Case cases[] = {
        {{1920, 1080},
         1080.f / 1920.f,
         {1920.f / (1080.f / 1920.f), 1920.f},
         {960, 810},
         {-1706.6667f, -960}},
        {{540, 960}, 0.5f, {1080, 1920}, {270, 720}, {-540, -960}},
        {{540, 1200}, 0.5f, {1080, 2400}, {270, 840}, {-540, -1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << " x " << c.screen.y);
        Canvas::SetScreenSize(c.screen);
        Build();
        EXPECT_FLOAT_EQ(Canvas::scaleFactor(), c.scale);
        ExpectVec(canvas->size(), c.size);
        ExpectVec(canvas->SurfaceToScreen({0, 0}), c.screen * 0.5f);
        // 480 units above the centre: a quarter of the reference's height.
        ExpectVec(canvas->SurfaceToScreen({0, 480}), c.above480OnScreen);
        ExpectVec(canvas->ScreenToSurface({0, 0}), c.bottomLeftOnSurface);
    }
}

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    struct Case {
        glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        glm::vec2 bottomLeftOnSurface, size;  // expected, surface units from the centre
    };
    const Case cases[] = {
        // Pinned at the centre, centred pivot.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {-50, -25}, {100, 50}},
        // Pinned at the top-left corner, pivot top-left, moved right and down.
        {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {-540 + 10, 960 - 20 - 50}, {100, 50}},
        // Stretched across the full width along the bottom.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-40, 80}, {-540 + 20, -960 + 30}, {1040, 80}},
        // Stretched over everything.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-540, -960}, {1080, 1920}},
    };
    Build();
    for (const auto& c : cases) {
        GameObject* o = rt.scene().CreateObject("r", canvasObject);
        auto* r = o->AddComponent<RectTransform>();
        r->SetAnchors(c.anchorMin, c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetAnchoredPosition(c.position);
        r->SetSizeDelta(c.sizeDelta);
        // The size is the anchor span times the parent's size plus sizeDelta. In the third case
        // that is 1080 - 40 = 1040 wide, and the centred pivot splits the missing 40 into 20 on
        // each side.
        ExpectVec(r->size(), c.size);
        glm::vec3 corners[4];
        r->GetWorldCorners(corners);
        ExpectVec(canvas->ScreenToSurface(glm::vec2(corners[0])), c.bottomLeftOnSurface);
    }
}

TEST_F(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther) {
    Build();
    auto* r = Box("r", canvasObject, {0, 0}, {100, 100}, false)->GetComponent<RectTransform>();
    r->SetAnchors({0, 0}, {1, 0});
    r->SetPivot({0, 1});
    r->SetOffsetMin({0, -5});
    r->SetOffsetMax({0, -5});
    ExpectVec(r->offsetMin(), {0, -5});
    ExpectVec(r->offsetMax(), {0, -5});
    EXPECT_NEAR(r->size().y, 0.f, 1e-4f);
    // Only the lower edge moves: from -5 to -305 with the top still at -5 gives a height of 300.
    r->SetOffsetMin({0, -305});
    ExpectVec(r->offsetMax(), {0, -5});
    EXPECT_NEAR(r->size().y, 300.f, 1e-4f);
}

TEST_F(RectTransformTest, ChildFollowsParentSizeChanges) {
    Build();
    GameObject* parent = Box("p", canvasObject, {0, 0}, {200, 100}, false);
    GameObject* child = Box("c", parent, {0, 0}, {0, 0}, false);
    auto* cr = child->GetComponent<RectTransform>();
    cr->SetAnchors({1, 1}, {1, 1});
    cr->SetSizeDelta({10, 10});
    parent->GetComponent<RectTransform>()->SetSizeDelta({400, 100});
    glm::vec3 c[4];
    cr->GetWorldCorners(c);
    // The middle of two opposite corners is the child's centre. It sits on the parent's top-right
    // corner, which the resize moved from (100, 50) to (200, 50).
    ExpectVec(canvas->ScreenToSurface((glm::vec2(c[0]) + glm::vec2(c[2])) * 0.5f), {200, 50});
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPlacementOrLocalValues) {
    Build();
    GameObject* a = Box("a", canvasObject, {-200, 0}, {100, 100}, false);
    GameObject* b = Box("b", canvasObject, {300, 100}, {100, 100}, false);
    GameObject* c = Box("c", a, {10, 10}, {20, 20}, false);
    auto* cr = c->GetComponent<RectTransform>();
    glm::vec2 before = Canvas::LocalToScreen(cr, {0, 0});
    cr->SetParent(b, true);
    ExpectVec(Canvas::LocalToScreen(cr, {0, 0}), before);
    // In canvas units c sits at (-200 + 10, 0 + 10) = (-190, 10); seen from b at (300, 100) that
    // is (-490, -90).
    ExpectVec(cr->anchoredPosition(), {-490, -90});
    // With false the numbers stay and the rectangle jumps instead, since they now count from a.
    cr->SetParent(a, false);
    ExpectVec(cr->anchoredPosition(), {-490, -90});
}

}  // namespace
