#include "platform/sdl/Window.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/EventPump.h"
#include "platform/sdl/GlApi.h"
#include "platform/sdl/GlRenderer.h"

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = false;
    int handler = 0;
    Scene* attached = nullptr;
    bool screenshotRequested = false;
    bool screenshotByKey = false;
    std::string lastScreenshot;
};

WindowState& State() {
    static WindowState state;
    return state;
}

// Makes a window with a context of the kind the attributes ask for; false when either is refused.
bool TryCreate(const WindowOptions& options, bool gles) {
    WindowState& s = State();
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
    if (!s.window) return false;
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return false;
    }
    s.gles = gles;
    return true;
}

// The event another thread pushes to wake a loop asleep at rest (Scene::RequestRedrawFromAnyThread).
std::atomic<Uint32> g_wakeEvent{0};
void Wake() {
    if (g_wakeEvent == 0) return;
    SDL_Event e{};
    e.type = g_wakeEvent;
    SDL_PushEvent(&e);
}

// A resting loop still runs a frame this often, to see changes nothing announced (a worker's result that a
// component polls for); the frame draws only if the picture changed.
[[maybe_unused]] constexpr double kRestSeconds = 0.1;  // the browser paces its own frames

void OnEvent(const SDL_Event& e) {
    WindowState& s = State();
    // Input, a resize, a device coming or going: whatever came, the next picture may differ.
    if (s.attached) s.attached->RequestRedraw();
    switch (e.type) {
        case SDL_QUIT:
            if (s.attached) s.attached->Quit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && s.attached) s.attached->Quit();
            break;
        default:
            break;
    }
}

}  // namespace

bool Window::Open(const WindowOptions& options) {
    WindowState& s = State();
    if (s.window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    // Without a window system SDL falls back to a driver that draws nowhere: the game would run with no
    // window anyone can see. Only an explicit SDL_VIDEODRIVER (tests, benchmarks) may choose one.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") &&
        !(asked && std::string_view(asked).find(driver) != std::string_view::npos)) {
        Log::Error("Cannot open the game window: no display found (SDL offers only its '" + driver +
                   "' video driver, which shows nothing)");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!TryCreate(options, true)) {
        const std::string esError = SDL_GetError();
        if (!TryCreate(options, false)) {
            Log::Error("Cannot open the game window: OpenGL ES 3.0: " + esError +
                       "; OpenGL 3.3: " + SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        Log::Warning("OpenGL ES 3.0 refused (" + esError + "); using desktop OpenGL 3.3");
    }
    // Vsync is asked for where it helps, but the loop never depends on it.
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    Graphics::InstallBackend(MakeGlRenderer(s.window, s.gles));
    s.handler = EventPump::AddHandler(&OnEvent);
    if (g_wakeEvent == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type != Uint32(-1)) g_wakeEvent = type;
    }
    Scene::SetWakeHook(&Wake);
    return true;
}

void Window::Close() {
    WindowState& s = State();
    if (!s.window) return;
    EventPump::RemoveHandler(s.handler);
    Scene::SetWakeHook(nullptr);
    // Resources still alive (pooled targets, textures held by the scene) are freed while the context is
    // current; those that live on are dropped by their owners later without touching GL.
    RenderTexture::ClearTemporaryPool();
    Graphics::InstallHeadless();
    SDL_GL_DeleteContext(s.context);
    SDL_DestroyWindow(s.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s = WindowState{};
}

bool Window::isOpen() {
    return State().window != nullptr;
}
SDL_Window* Window::sdlWindow() {
    return State().window;
}
bool Window::isGles() {
    return State().gles;
}

void Window::AttachTo(Scene& scene) {
    WindowState& s = State();
    // A torn-down scene can no longer be told to quit.
    static const bool registered = Scene::AddStaticReset([] { State().attached = nullptr; });
    (void)registered;
    s.attached = &scene;
    ScreenCapture::requestForPlayer = &Window::RequestScreenshotForPlayer;
    if (!scene.AttachOnce(&s)) return;
    scene.slots.input.push_back([] { EventPump::Pump(); });
    // The screenshot reads the finished back buffer, so it runs before the renderer's present swaps it.
    scene.slots.present.push_back([] {
        WindowState& st = State();
        if (!st.screenshotRequested) return;
        st.screenshotRequested = false;
        st.lastScreenshot = ScreenCapture::SaveScreenshot();
        if (std::exchange(st.screenshotByKey, false)) ScreenCapture::TellTakenByKey(st.lastScreenshot);
    });
    Graphics::AttachTo(scene);
}

#if defined(__EMSCRIPTEN__)
// In the browser the page calls each frame (a loop of ours would never give the page back) and paces the
// frames to the display; the frame's time is measured as on the desktop. This call does not return: the
// scene and everything main() made stay in place while the page runs.
void Window::RunGameLoop(Scene& scene) {
    AttachTo(scene);
    struct Loop {
        Scene* scene = nullptr;
        double previous = 0;
        bool first = true;
    };
    static Loop loop;
    loop.scene = &scene;
    emscripten_set_main_loop_arg(
        [](void* arg) {
            Loop& l = *static_cast<Loop*>(arg);
            const double start = emscripten_get_now() / 1000.0;
            const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 60;
            const float elapsed = l.first ? 1.f / float(fps) : float(std::min(start - l.previous, 0.25));
            l.first = false;
            l.previous = start;
            l.scene->Frame(elapsed);
            if (l.scene->quitRequested()) emscripten_cancel_main_loop();
        },
        &loop, 0, true);
}
#else
void Window::RunGameLoop(Scene& scene) {
    AttachTo(scene);
    const double frequency = double(SDL_GetPerformanceFrequency());
    auto now = [&] { return double(SDL_GetPerformanceCounter()) / frequency; };
    double previous = now();
    double deadline = previous;
    double rested = 0;  // real seconds of the last pause at rest, already on the scene's clocks
    bool first = true;
    while (!scene.quitRequested()) {
        const double start = now();
        // The first frame stands for one frame interval, not for the start-up time.
        const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 60;
        const double interval = 1.0 / double(fps);
        const float elapsed = first ? float(interval) : float(std::min(start - previous - rested, 0.25));
        first = false;
        previous = start;
        rested = 0;
        scene.Frame(elapsed, FrameDraw::WhenChanged);
        if (scene.quitRequested()) break;

        // The cap: sleep to the next due time; after a late frame, count from now instead of catching up.
        deadline += interval;
        const double after = now();
        if (deadline < after - interval) deadline = after;
        // At rest (nothing drew, nothing waits for the next frame) the loop sleeps until an event, the
        // earliest timed task or the rest probe; a frame then stands for one interval and the rest of the
        // pause goes onto the clocks first, so timed tasks come due on time.
        const double wait = scene.SecondsUntilNextFrame(kRestSeconds);
        const double wake = std::max(deadline, start + wait);
        for (double left = wake - now(); left > 0; left = wake - now()) {
            if (wait > interval) {
                // Rounded up: waking early would run a frame whose timed task is not due yet.
                if (SDL_WaitEventTimeout(nullptr, int(std::ceil(left * 1000.0)))) break;
            } else if (left > 0.002) {
                SDL_Delay(Uint32((left - 0.001) * 1000.0));
            } else {
                SDL_Delay(0);
            }
        }
        const double pause = now() - start - interval;
        if (wait > interval && pause > 0) {
            scene.Rest(pause);
            rested = pause;
            deadline = now();
        }
    }
}
#endif

// A screenshot is read from a drawn frame: at rest the next frame would draw nothing and the request
// would wait for whatever changes next, so it asks for a frame of its own.
void Window::RequestScreenshot() {
    State().screenshotRequested = true;
    Scene::RequestRedrawFromAnyThread();
}

void Window::RequestScreenshotForPlayer() {
    WindowState& s = State();
    s.screenshotRequested = s.screenshotByKey = true;
    Scene::RequestRedrawFromAnyThread();
}

const std::string& Window::lastScreenshot() {
    return State().lastScreenshot;
}
