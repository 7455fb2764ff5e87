// The system clipboard through SDL, under a real X server (the test program runs under xvfb-run).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Clipboard.h"
#include "platform/sdl/SdlUI.h"

namespace {

TEST(SdlClipboard, TextRoundTripsThroughTheSystemClipboard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SdlUI::Install();
    const std::string text = "Talomir: Скопировано ✓";
    EXPECT_TRUE(Clipboard::SetText(text));
    EXPECT_EQ(Clipboard::GetText(), text);
    EXPECT_TRUE(SDL_HasClipboardText());
    SdlUI::Shutdown();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
