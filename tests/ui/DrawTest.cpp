/*
 * Builds small UI trees, steps the headless runtime and checks the quads that come out and, for
 * one tree, the draws that reach the renderer. Build and Box make the objects, a Step turns them
 * into UIRuntime's last draw list, and QuadOf finds an object's quad there by name. Rectangles are
 * given in surface units and compared in pixels through Px. The text tests also read the static
 * counter Text::rasterCount, so they compare it with a value taken beforehand instead of with
 * zero.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Renderer.h"
#include "platform/ui/GraphicsUIRenderer.h"
#include "ui/UIText_Params.h"

namespace {

class DrawTest : public UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        Graphics::InstallHeadless();
    }
    // Returns the first quad whose source object has this name, or null. The pointer leads into
    // the current draw list, so look it up again after a Step.
    const UIQuad* QuadOf(const std::string& name) {
        for (const auto& q : UIRuntime::lastDrawList().quads)
            if (q.source && q.source->gameObject()->name == name) return &q;
        return nullptr;
    }
};

TEST_F(DrawTest, QuadsFollowDrawingOrderGroupOpacityAndMasks) {
    GameObject *panel, *masked;
    Build([&](Scene&, GameObject* c) {
        panel = Box("panel", c, {0, 0}, {400, 400});
        panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
        GameObject* view = Box("view", panel, {0, 0}, {100, 100});
        view->AddComponent<RectMask2D>();
        masked = Box("masked", view, {0, 0}, {300, 300});
        Box("top", c, {0, 0}, {10, 10});
    });
    panel->GetComponent<Image>()->color = {1, 0, 0, 0.8f};
    rt.Step();
    const auto& quads = UIRuntime::lastDrawList().quads;
    // Parents come before their children and siblings follow creation order: panel, view, masked,
    // top.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].source->gameObject()->name, "panel");
    EXPECT_EQ(quads[3].source->gameObject()->name, "top");
    // The group's alpha multiplies the image's own: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(QuadOf("panel")->color.a, 0.4f);
    const UIQuad* m = QuadOf("masked");
    ASSERT_TRUE(m->clipped);
    // The 100 x 100 view cuts its 300 x 300 child to -50..50 on both axes.
    glm::vec2 lo = Px({-50, -50}), hi = Px({50, 50});
    EXPECT_NEAR(m->clip.x, lo.x, 1e-3f);
    EXPECT_NEAR(m->clip.width, hi.x - lo.x, 1e-3f);
    // Through the renderer: one draw per run of quads with the same texture and clip.
    auto* headless = HeadlessRenderer::Installed();
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(headless->draws().size(), 3u) << "panel+view share the flat texture; masked; top";
    // Draw 0 holds panel and view, so the masked quad is draw 1 and carries the scissor.
    ASSERT_TRUE(headless->draws()[1].state.scissor.has_value());
}

TEST_F(DrawTest, UnchangedTextIsRasterisedOnceAndRedrawnFromItsPixels) {
    Text* t;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("text", c, {0, 0}, {600, 200}, false);
        t = o->AddComponent<Text>();
        t->text = "Record";
    });
    long before = Text::rasterCount;
    // Ten frames with the same text must add just one raster.
    rt.Step(10);
    EXPECT_EQ(Text::rasterCount - before, 1);
    t->color = {1, 0, 0, 1};
    rt.Step();
    EXPECT_EQ(Text::rasterCount - before, 1) << "a colour change is a tint, not a new raster";
    t->text = "Запись";
    rt.Step();
    EXPECT_EQ(Text::rasterCount - before, 2);
    const UIQuad* q = QuadOf("text");
    ASSERT_TRUE(q && q->image);
    // Upper-left: the raster's top-left corner sits at the rectangle's top-left corner.
    EXPECT_NEAR(q->corners[1].x, Px({-300, 100}).x, 1e-3f);
    // A 600 x 200 rectangle centred on the origin has its upper-left corner at (-300, 100).
    EXPECT_NEAR(q->corners[1].y, Px({-300, 100}).y, 1e-3f);
}

TEST_F(DrawTest, TextParamsWritesTheRectangleIntoItsMaterialAfterTheUpdates) {
    Text* t;
    UIText_Params* params;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("label", c, {120, -40}, {300, 80}, false);
        t = o->AddComponent<Text>();
        t->material = Material::Create("Unlit");
        params = o->AddComponent<UIText_Params>();
    });
    // A component that moves the label during the updates: the material sees the moved place.
    struct Mover : Component {
        RectTransform* target = nullptr;
        void Update() override { target->SetAnchoredPosition({200, 10}); }
    };
    auto* mover = rt.scene().CreateObject("mover")->AddComponent<Mover>();
    // Must be set before the Step, because Update follows the pointer without a check.
    mover->target = t->rectTransform();
    rt.Step();
    // The vector holds x, y, width, height. A write made before Mover's update would still show
    // (120, -40).
    EXPECT_EQ(t->material->GetVector("_RectRT"), glm::vec4(200, 10, 300, 80));
}

TEST_F(DrawTest, GeneratedShapesAreWhiteWithSoftEdges) {
    auto rounded = Sprite::RoundedRect(16, 2, 0.12f, 0.4f);
    ASSERT_TRUE(rounded->image);
    EXPECT_EQ(rounded->image->width, 34);
    // The borders meet in the middle: 17 + 17 = 34, the whole width of the image.
    EXPECT_EQ(rounded->border, glm::vec4(17));
    EXPECT_EQ(rounded->image->Pixel(0, 0).a, 0.f) << "the corner is cut";
    EXPECT_NEAR(rounded->image->Pixel(17, 17).a, 0.12f, 0.01f) << "fill";
    EXPECT_NEAR(rounded->image->Pixel(17, 0).a, 0.4f, 0.05f) << "outline at the edge";
    // Equal arguments give the same sprite as long as someone holds it; here the local variable
    // does.
    EXPECT_EQ(Sprite::RoundedRect(16, 2, 0.12f, 0.4f), rounded) << "shared while alive";
    auto disc = Sprite::Circle(64);
    EXPECT_EQ(disc->image->Pixel(32, 32).a, 1.f);
    EXPECT_EQ(disc->image->Pixel(1, 1).a, 0.f);
    // The first colour belongs to the bottom and the second to the top, while pixel rows count
    // from the top.
    auto sky = Sprite::VerticalGradient({0, 0, 1, 1}, {1, 0, 0, 1}, 16);
    EXPECT_EQ(sky->image->Pixel(0, 0), glm::vec4(1, 0, 0, 1)) << "top row first";
    EXPECT_EQ(sky->image->Pixel(0, 15), glm::vec4(0, 0, 1, 1));
}

TEST_F(DrawTest, SlicedImageKeepsItsCornersAtAnySize) {
    Image* img;
    Build([&](Scene&, GameObject* c) { img = Box("card", c, {0, 0}, {900, 500})->GetComponent<Image>(); });
    img->sprite = Sprite::RoundedRect(24);
    img->type = Image::Type::Sliced;
    rt.Step();
    int n = 0;
    for (const auto& q : UIRuntime::lastDrawList().quads)
        if (q.source == img) ++n;
    // Slicing cuts the image into a 3 x 3 grid with one quad per cell; without the centre, eight
    // remain.
    EXPECT_EQ(n, 9);
    img->fillCenter = false;
    rt.Step();
    n = 0;
    for (const auto& q : UIRuntime::lastDrawList().quads)
        if (q.source == img) ++n;
    EXPECT_EQ(n, 8);
}

}  // namespace

namespace {

class TextScaleTest : public DrawTest {};

TEST_F(TextScaleTest, ScalingATextStretchesItsQuadWithoutRasterisingAgain) {
    Text* t;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("text", c, {0, 0}, {600, 200}, false);
        t = o->AddComponent<Text>();
        t->text = "Settings";
    });
    rt.Step();
    // Taken after the first Step, so the raster that made the text visible is not counted.
    long before = Text::rasterCount;
    const UIQuad* q = QuadOf("text");
    ASSERT_TRUE(q);
    // Corner 1 is the upper left and corner 2 the upper right, so the difference is the length of
    // the top edge.
    float width = q->corners[2].x - q->corners[1].x;
    for (float s : {0.5f, 0.7f, 0.9f, 1.f}) {
        t->transform()->localScale = glm::vec3(s, s, 0);
        rt.Step();
        // The Step made a new draw list, so the earlier pointer must not be used again.
        q = QuadOf("text");
        EXPECT_NEAR(q->corners[2].x - q->corners[1].x, width * s, 1e-2f);
    }
    EXPECT_EQ(Text::rasterCount, before);
}

}  // namespace
