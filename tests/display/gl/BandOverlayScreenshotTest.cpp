// The pixel grid over the 3D band on the real renderer (SDL's offscreen driver, Mesa's software GL) in a
// wide, low window (1400 x 500: the band only 200 pixels high), over a plain sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/BandOverlay.h"
#include "platform/Renderer.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/OffscreenWindow.h"

namespace {
constexpr int kWidth = 1400, kHeight = 500;
}

// Row by row the grid alternates a scanline and a row of faint dots; any two neighbouring rows together
// are as light as any other two. Resampled to the band's height it beat into stripes many rows wide.
TEST(BandOverlayScreenshot, TheGridShowsNoBandsInAWideLowWindow) {
    ASSERT_TRUE(testenv::OpenOffscreenWindow("Talomir test", kWidth, kHeight, false).opened);
    std::shared_ptr<Texture2D> frame;
    {
        Canvas::SetScreenSize({0, 0});
        Canvas::SetRenderBackend(nullptr);
        Scene scene;
        Image* grid = nullptr;
        scene.Load([&](Scene& s) {
            auto* sky = s.CreateObject("Sky")->AddComponent<Camera>();
            sky->cullingMask = 0;
            sky->backgroundColor = {0x14 / 255.f, 0x1C / 255.f, 0x40 / 255.f, 1.f};
            GameObject* canvas = s.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            grid = BuildBandOverlay(s, canvas);
        });
        Window::AttachTo(scene);
        scene.slots.present.insert(scene.slots.present.begin(),
                                   [&] { frame = ScreenCapture::CaptureAsTexture(); });
        scene.Frame(0.1f);
        // The band as the menu lays it out: from the middle up, 40 % of the height.
        grid->rectTransform()->SetSizeDelta({0.f, 0.4f * kHeight / Canvas::scaleFactor()});
        scene.Frame(0.1f);
        testenv::SaveScreenshot(*frame, "band_overlay_1400x500.png");
        scene.Teardown();
    }
    testenv::CloseOffscreenWindow();
    ASSERT_TRUE(frame);
    std::vector<float> rows;
    for (int y = kHeight / 2 + 4; y < kHeight * 9 / 10 - 4; ++y) {
        float sum = 0;
        for (int x = 0; x < kWidth; ++x) sum += frame->GetPixel(x, y).g;
        rows.push_back(sum / float(kWidth));
    }
    ASSERT_GT(rows.size(), 100u);
    float lightest = 0, darkest = 1;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const float pair = (rows[i] + rows[i + 1]) / 2.f;
        lightest = std::max(lightest, pair);
        darkest = std::min(darkest, pair);
    }
    EXPECT_GT(*std::max_element(rows.begin(), rows.end()), 0x1C / 255.f + 3.f / 255.f) << "the grid is drawn";
    EXPECT_LT(lightest - darkest, 1.5f / 255.f) << "two rows of the band are lighter than two others";
}
