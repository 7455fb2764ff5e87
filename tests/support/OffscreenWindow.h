// The game window for a suite of tests on the real renderer: SDL's offscreen driver (no window system)
// with Mesa's software GL, opened once per suite (SetUpTestSuite) and closed after it
// (TearDownTestSuite), and the saving of a captured frame under the build tree for a look afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "support/TestEnv.h"

namespace testenv {

struct OffscreenWindow {
    bool opened = false;  // a window with a GL context is up
    bool text = false;    // the UI's SDL side is installed and DejaVu Sans opened (when asked for)
};

// Opens the window (no shader cache kept); with text, also installs the UI's SDL side (input from
// SDL's events, texts drawn with DejaVu Sans through SDL2_ttf).
inline OffscreenWindow OpenOffscreenWindow(const std::string& title, int width, int height, bool withText) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    OffscreenWindow window;
    window.opened = Window::Open({title, width, height, false});
    if (window.opened && withText) window.text = SdlUI::Install();
    return window;
}

// Closes what OpenOffscreenWindow opened (putting the UI's headless side back is harmless when its SDL
// side was not installed).
inline void CloseOffscreenWindow() {
    SdlUI::Shutdown();
    Window::Close();
}

// Writes a captured frame as screenshots/NAME (a PNG) in the build tree, replacing an older one.
inline void SaveScreenshot(const Texture2D& frame, const std::string& name) {
    const auto dir = BinaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    const auto bytes = Png::Encode(frame);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(Png::WriteReplacing(dir / name, bytes));
}

}  // namespace testenv
