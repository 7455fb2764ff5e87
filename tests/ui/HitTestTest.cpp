/*
 * Checks which UI elements lie under a point, through Canvas::RaycastAll and through the rectangle
 * test Sys::UIIntersects. Each test builds boxes with the fixture, then changes order, activity,
 * masks or transforms and asks again without stepping a frame. Points are written in surface units
 * and converted to pixels, since both functions take screen positions. Names reduces the hits to
 * object names, so one comparison covers both the members and their order.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "util/Sys.h"

namespace {

using HitTest = UIFixture;

std::vector<std::string> Names(const std::vector<UIHit>& hits) {
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->name);
    return names;
}

TEST_F(HitTest, ListsEveryElementUnderThePointTopmostFirst) {
    GameObject *under, *over;
    Build([&](Scene&, GameObject* c) {
        under = Box("under", c, {0, 0}, {200, 200});
        over = Box("over", c, {50, 0}, {200, 200});
        Box("child", under, {0, 0}, {50, 50});
    });
    // At x = 10 all three overlap: under spans -100..100, over -50..150 and child -25..25. Later
    // siblings lie on top, and a child lies above its parent.
    EXPECT_EQ(Names(canvas->RaycastAll(Px({10, 0}))), (std::vector<std::string>{"over", "child", "under"}));
    // Moving the parent takes its child along, so both now come before over.
    under->SetAsLastSibling();
    EXPECT_EQ(Names(canvas->RaycastAll(Px({10, 0}))), (std::vector<std::string>{"child", "under", "over"}));
    EXPECT_TRUE(canvas->RaycastAll(Px({400, 400})).empty());
}

// All four boxes share one place, so the resulting list shows exactly which of them were skipped.
TEST_F(HitTest, SkipsInactiveDisabledAndNonTargetElementsButNotTransparentOnes) {
    GameObject *inactive, *disabled, *noTarget, *clear;
    Build([&](Scene&, GameObject* c) {
        inactive = Box("inactive", c, {0, 0}, {100, 100});
        disabled = Box("disabled", c, {0, 0}, {100, 100});
        noTarget = Box("noTarget", c, {0, 0}, {100, 100});
        clear = Box("clear", c, {0, 0}, {100, 100});
    });
    inactive->SetActive(false);
    disabled->GetComponent<Image>()->SetEnabled(false);
    noTarget->GetComponent<Image>()->raycastTarget = false;
    clear->GetComponent<Image>()->color = {0, 0, 0, 0};
    EXPECT_EQ(Names(canvas->RaycastAll(Px({0, 0}))), (std::vector<std::string>{"clear"}));
}

TEST_F(HitTest, MasksCutChildrenAndGroupsCanStopHits) {
    GameObject *viewport, *entry, *group;
    Build([&](Scene&, GameObject* c) {
        // Made without an image, so the viewport masks its child but is no hit itself.
        viewport = Box("viewport", c, {0, 0}, {100, 100}, false);
        viewport->AddComponent<RectMask2D>();
        entry = Box("entry", viewport, {0, -100}, {100, 300});
        group = Box("group", c, {400, 0}, {100, 100});
        Box("inside", group, {0, 0}, {50, 50});
    });
    EXPECT_EQ(Names(canvas->RaycastAll(Px({0, 0}))), (std::vector<std::string>{"entry"}));
    // The entry spans y from -250 to 50, so this point is inside it, but the mask ends at -50.
    EXPECT_TRUE(canvas->RaycastAll(Px({0, -150})).empty()) << "outside the mask";
    auto* g = group->AddComponent<CanvasGroup>();
    // The new group still lets hits through: the box and its child. Switching off blocksRaycasts
    // removes both.
    EXPECT_EQ(canvas->RaycastAll(Px({400, 0})).size(), 2u);
    g->blocksRaycasts = false;
    EXPECT_TRUE(canvas->RaycastAll(Px({400, 0})).empty());
}

TEST_F(HitTest, RotatedAndScaledRectanglesAreHitInTheirOwnSpace) {
    GameObject* box;
    Build([&](Scene&, GameObject* c) { box = Box("box", c, {0, 0}, {400, 20}); });
    box->transform()->SetLocalEulerAngles({0, 0, 90});
    // Turned by 90 degrees, the 400 x 20 bar reaches 200 units up and down but only 10 to each
    // side.
    EXPECT_TRUE(canvas->RaycastAll(Px({0, 150})).size() == 1);
    EXPECT_TRUE(canvas->RaycastAll(Px({150, 0})).empty());
    box->transform()->SetLocalEulerAngles({0, 0, 0});
    box->transform()->localScale = {0.5f, 1, 1};
    // At half width the bar spans -100..100, so 150 misses and 90 hits.
    EXPECT_TRUE(canvas->RaycastAll(Px({150, 0})).empty());
    EXPECT_EQ(canvas->RaycastAll(Px({90, 0})).size(), 1u);
}

TEST_F(HitTest, UIIntersectsCountsLeftAndBottomEdgesButNotRightAndTop) {
    Canvas::SetScreenSize({1920, 1920});  // one pixel per unit keeps the edges exact
    GameObject* box;
    Build([&](Scene&, GameObject* c) { box = Box("box", c, {0, 0}, {100, 100}); });
    auto* r = box->GetComponent<RectTransform>();
    struct Case {
        glm::vec2 surface;
        bool hit;
    };
    // The box spans -50..50 with the upper ends left out. Two boxes that share an edge therefore
    // never both claim a point on it.
    const Case cases[] = {
        {{0, 0}, true},   {{-50, 0}, true}, {{0, -50}, true},       {{-50, -50}, true},
        {{50, 0}, false}, {{0, 50}, false}, {{49.9f, 49.9f}, true}, {{-50.1f, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sys::UIIntersects(r, canvas->SurfaceToScreen(c.surface), canvas), c.hit)
            << c.surface.x << "," << c.surface.y;
}

TEST_F(HitTest, UIIntersectsNeedsAnActiveChainBelowTheTop) {
    GameObject *panel, *button;
    Build([&](Scene&, GameObject* c) {
        panel = Box("panel", c, {0, 0}, {300, 300});
        button = Box("button", panel, {0, 0}, {100, 100});
    });
    auto* r = button->GetComponent<RectTransform>();
    EXPECT_TRUE(Sys::UIIntersects(r, Px({0, 0}), canvas));
    panel->SetActive(false);
    // The button itself is still active; its inactive parent is enough to refuse the point.
    EXPECT_FALSE(Sys::UIIntersects(r, Px({0, 0}), canvas));
    panel->SetActive(true);
    // The top object is not examined.
    canvasObject->SetActive(false);
    EXPECT_TRUE(Sys::UIIntersects(r, Px({0, 0}), canvas));
    canvasObject->SetActive(true);
    // For a list, one match is enough: x = 120 is inside the panel (up to 150) but outside the
    // button (up to 50).
    EXPECT_TRUE(Sys::UIIntersects(std::vector<RectTransform*>{panel->GetComponent<RectTransform>(), r},
                                  Px({120, 0})));
    EXPECT_FALSE(Sys::UIIntersects(std::vector<RectTransform*>{r}, Px({120, 0})));
}

TEST_F(HitTest, RectangleCoveringTheSurfaceCoversTheWholeWindowAtAnySize) {
    GameObject* cover;
    Build([&](Scene&, GameObject* c) {
        GameObject* panel = Box("panel", c, {200, -300}, {300, 300}, false);
        cover = Box("cover", panel, {0, 0}, {10, 10});
        // With this flag the parent's offset and the 10 x 10 size must not matter.
        cover->GetComponent<RectTransform>()->coverSurface = true;
    });
    const glm::vec2 sizes[] = {{540, 960}, {1920, 1080}, {300, 1000}};
    for (glm::vec2 s : sizes) {
        Canvas::SetScreenSize(s);
        // The four corner pixels. The last pixel is size - 1, because pixels count from 0.
        for (glm::vec2 p :
             {glm::vec2(0, 0), glm::vec2(s.x - 1, s.y - 1), glm::vec2(0, s.y - 1), glm::vec2(s.x - 1, 0)})
            EXPECT_EQ(canvas->RaycastAll(p).size(), 1u) << s.x << "x" << s.y << " at " << p.x << "," << p.y;
    }
}

}  // namespace
