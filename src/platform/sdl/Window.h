// The game window and the frame loop: an SDL2 window with an OpenGL ES 3.0 context (desktop core 3.3 when
// ES is refused), 540 x 960 portrait by default, resizable and high-DPI aware, whose GL renderer becomes the
// installed backend.
//
// The loop caps itself to Time::targetFrameRate() (vsync is never relied on: here it is refused or
// ignored). Closing the window quits as Scene::Quit does (the quit hooks run, the loop ends after that
// frame). A screenshot asked for is saved into the pictures folder (ScreenCapture::SaveScreenshot) at
// the end of the frame; the game asks for one on F12 (its controller reads the key).
//
// Main thread only; one window at a time.
#pragma once

#include <string>

class Scene;
struct SDL_Window;

struct WindowOptions {
    std::string title = "Talomir";
    int width = 540;  // window units (points); the drawable may have more pixels on high-DPI screens
    int height = 960;
    bool resizable = true;
};

class Window {
  public:
    // Initialises SDL's video, opens the window, makes the GL context and installs the GL renderer.
    // False (with an error line naming SDL's reason) when no window or context could be made; the
    // headless renderer then stays installed.
    static bool Open(const WindowOptions& options = {});
    // Puts the headless renderer back, destroys the context and the window.
    static void Close();
    static bool isOpen();
    static SDL_Window* sdlWindow();
    // True when the context is OpenGL ES (false: the desktop core fallback).
    static bool isGles();

    // Fills the scene's slots: the event pump (input), the cameras (renderCameras), the screenshot and
    // the buffer swap (present). Once per scene; RunGameLoop calls it.
    static void AttachTo(Scene& scene);
    // Runs frames until the scene quits, each standing for the real time since the previous one (at most
    // 0.25 s, so a stall does not leap the game clock), then sleeps until the next frame is due. A frame
    // draws only when the picture may have changed (FrameDraw::WhenChanged). At rest (the last frame drew
    // nothing and nothing waits for the next one, Scene::SecondsUntilNextFrame) the loop sleeps until an
    // event, the earliest timed task or a probe 0.1 s on; the pause goes onto the scene's clocks.
    static void RunGameLoop(Scene& scene);

    // Asks for a screenshot at the end of the current frame, told to nobody.
    static void RequestScreenshot();
    // The same for a screenshot the player asked for (F12, or its button in the browser): where it went is
    // told through ScreenCapture::onTakenByKey.
    static void RequestScreenshotForPlayer();
    // The path of the last screenshot saved (empty before one).
    static const std::string& lastScreenshot();
};
