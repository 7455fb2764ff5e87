// The sky behind the track: one clear a frame, its quad drawn once (by its own camera, before the track's).
#include <gtest/gtest.h>

#include "display/Sky.h"
#include "display/TrackView.h"
#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"

TEST(Sky, AFrameClearsOnceAndDrawsTheSkyOnlyThroughItsOwnCamera) {
    Graphics::InstallHeadless();
    HeadlessRuntime rt;
    Camera* skyCamera = nullptr;
    TrackView view;
    rt.Load([&](Scene& s) {
        Graphics::AttachTo(s);
        skyCamera = Sky::Build(s, glm::vec4(0.1f, 0.2f, 0.3f, 1.f), glm::vec4(0.f, 0.f, 0.1f, 1.f));
        view = TrackView::Build(s);
        // As the game has it: the sky's clear serves the track's camera too.
        view.camera->clearFlags = CameraClearFlags::Nothing;
    });
    rt.Step(2);
    const auto* r = HeadlessRenderer::Installed();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->clears().size(), 1u);
    const auto& clear = r->clears().front();
    EXPECT_TRUE(clear.color && clear.depth);
    EXPECT_EQ(clear.area, (RectInt{0, 0, r->screenSize().x, r->screenSize().y}));
    int skyDraws = 0;
    for (const auto& d : r->draws()) {
        if (d.object != "SkyQuad") continue;
        ++skyDraws;
        EXPECT_EQ(d.camera, 0) << "the sky is drawn first, by its own camera";
        // It must leave the depth the clear made: a blended draw writes none.
        EXPECT_NE(d.material.blend, BlendMode::Opaque);
        EXPECT_EQ(d.shader, "Unlit");
    }
    EXPECT_EQ(skyDraws, 1);
    EXPECT_EQ(skyCamera->depth < view.camera->depth, true);
}
