// The SDL side of the UI: pointer, wheel, keys and typed text from SDL's events into Input; DejaVu Sans
// through SDL2_ttf as the text backend; the system clipboard; the OS's preferred locales as the system
// language's source; SDL text input started and stopped with the input fields' focus.
//
// The primary pointer is the left mouse button; a touch screen's first finger arrives as the same button,
// because SDL turns the first finger into mouse events (SDL_HINT_TOUCH_MOUSE_EVENTS, on by default).
// Android's back button arrives as SDLK_AC_BACK and becomes KeyCode::Escape.
//
// Install() after SDL's video is up (Window::Open) and before the scene's first frame; it is idempotent.
// Shutdown() puts the headless text backend and the in-memory clipboard back and closes the fonts.
// Main thread only.
#pragma once

#include <string>

union SDL_Event;

namespace SdlUI {

// False (with an error line) when the font could not be opened; the rest is installed anyway and texts
// fall back to the headless metrics (boxes instead of glyphs).
bool Install(const std::string& fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
void Shutdown();

// What the input handler does with one event (the event pump calls it; tests may too).
void HandleEvent(const SDL_Event& event);

}  // namespace SdlUI
