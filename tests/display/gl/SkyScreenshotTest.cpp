// The sky's gradient on the real renderer (SDL's offscreen driver, Mesa's software GL): the colours at the
// bottom and the top of the screen, a steady change between them, the same across each row.
#include <gtest/gtest.h>

#include "display/Sky.h"
#include "platform/Renderer.h"
#include "platform/sdl/Window.h"
#include "support/OffscreenWindow.h"

namespace {
constexpr int kWidth = 90, kHeight = 160;
}

TEST(SkyScreenshot, GoesSmoothlyFromTheBottomColourToTheTopColour) {
    ASSERT_TRUE(testenv::OpenOffscreenWindow("Talomir test", kWidth, kHeight, false).opened);
    const glm::vec4 bottom{0x1D / 255.f, 0x2A / 255.f, 0x5C / 255.f, 1.f},
        top{0x0B / 255.f, 0x10 / 255.f, 0x26 / 255.f, 1.f};
    std::shared_ptr<Texture2D> frame;
    {
        Scene scene;
        scene.Load([&](Scene& s) { Sky::Build(s, bottom, top); });
        Window::AttachTo(scene);
        scene.slots.present.insert(scene.slots.present.begin(),
                                   [&] { frame = ScreenCapture::CaptureAsTexture(); });
        scene.Frame(0.1f);
        scene.Teardown();
    }
    testenv::CloseOffscreenWindow();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->height(), kHeight);
    const float step = 1.5f / 255.f;  // one 8-bit level and the rounding
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(frame->GetPixel(kWidth / 2, 0)[c], bottom[c], step) << "bottom, channel " << c;
        EXPECT_NEAR(frame->GetPixel(kWidth / 2, kHeight - 1)[c], top[c], step) << "top, channel " << c;
        EXPECT_NEAR(frame->GetPixel(kWidth / 2, kHeight / 2)[c], (bottom[c] + top[c]) / 2.f, step)
            << "middle";
    }
    for (int y = 1; y < kHeight; ++y) {
        // Every channel falls towards the top (never back up), and each row is one colour.
        const glm::vec4 below = frame->GetPixel(0, y - 1), here = frame->GetPixel(0, y);
        for (int c = 0; c < 3; ++c) ASSERT_LE(here[c], below[c] + 1e-6f) << "row " << y;
        for (int x : {kWidth / 2, kWidth - 1})
            ASSERT_EQ(frame->GetPixel(x, y), here) << "row " << y << " x " << x;
    }
}
