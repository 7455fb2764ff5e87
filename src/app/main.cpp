// The game's entry point: the command line (app/Options.h), the window, the devices and the scene.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include "app/CheckDonation.h"
#endif
#include "app/GameProbe.h"
#include "app/Options.h"
#include "platform/JobRunner.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/SystemLanguage.h"
#include "platform/net/CurlHttp.h"
#include "platform/sdl/Assets.h"
#include "platform/sdl/PlatformInfo.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBrowser.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/web/WebPage.h"
#include "scene/GameScene.h"
#include "util/Version.h"

namespace {

// Ends the run after a number of frames (--frames N): whole-process timings of the start-up, and smoke
// runs of the game on a machine without anyone to close the window.
// Milliseconds since `from` on the steady clock: the start-up's phases in the log.
double MillisecondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

class QuitAfterFrames : public Component {
  public:
    explicit QuitAfterFrames(int frames) : left_(frames) {}
    void LateUpdate() override {
        // Every counted frame draws, at the full rate, as it would with something moving on the screen.
        scene().RequestRedraw();
        if (--left_ <= 0) scene().Quit();
    }

  private:
    int left_;
};

#if !defined(__EMSCRIPTEN__)
int Usage(const std::string& error) {
    std::fprintf(stderr, "talomir: %s\n%s", error.c_str(), UsageText().c_str());
    return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write past it would end the game by SIGXFSZ, the round with
    // it: ignored, the write fails with EFBIG and the saver and the store say so in words.
    ::signal(SIGXFSZ, SIG_IGN);
    // Every background thread is a worker of this runner (platform/JobRunner.h). It is stopped last of
    // what submits jobs: after the scene's teardown (its components wait for their jobs) and the HTTP
    // client's shutdown, before the devices and the window close.
    JobRunner::Start();
#if defined(__EMSCRIPTEN__)
    // A browser's page has no command line (nor the donation check of one): the game's defaults.
    (void)argc;
    (void)argv;
    const GameOptions options;
    ApplyConfigDir(options);
    // The browser's side: the settings store's sync, the microphone's prompt and first tap.
    WebPage::Install();
#else
    const ParsedOptions parsed = ParseOptions(argc, argv);
    if (!parsed.ok()) return Usage(parsed.error);
    const GameOptions& options = parsed.options;
    if (options.help) {
        std::printf("talomir %s - the reverse-singing game\n%s", TalomirVersion(), UsageText().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("talomir %s (%s)\n", TalomirVersion(), SdlVersionText().c_str());
        return 0;
    }
    if (std::string error = CheckFiles(options); !error.empty()) return Usage(error);

    // Before anything reads the preferences or the other configuration files.
    ApplyConfigDir(options);
    // No window and no audio: one fetch, its outcome on standard output.
    if (options.checkDonation) {
        const int status =
            RunCheckDonation(options.donationUrl.empty() ? std::nullopt : std::optional(options.donationUrl),
                             options.donationCa.empty() ? std::nullopt : std::optional(options.donationCa));
        JobRunner::Stop();
        return status;
    }
#endif
    // The texts follow the system language unless --lang says otherwise (Lang reads Locale::Current()).
    if (options.language == "en") Locale::SetOverride(SystemLanguage::English);
    if (options.language == "ru") Locale::SetOverride(SystemLanguage::Russian);
    // The recorder's capture comes from the file, whatever microphone the settings store.
    if (!options.micFile.empty()) Microphone::UseFileForThisRun(options.micFile);
    // --original starts the first round with that file as the original, through the processing of a
    // recorded one (the scene takes it once the first step is shown).
    if (!options.original.empty()) Log::Info("Original from the command line: " + options.original);

    WindowOptions window;
    window.width = options.windowWidth;
    window.height = options.windowHeight;
    const auto openStart = std::chrono::steady_clock::now();
    if (!Window::Open(window)) {
        std::fprintf(stderr,
                     "talomir: no display: the game window cannot open (the line above says why).\n"
                     "Start the game in a desktop session, or without one with SDL_VIDEODRIVER=offscreen.\n");
        return 1;
    }
    const double openMs = MillisecondsSince(openStart);
    const auto buildStart = std::chrono::steady_clock::now();
    // The shaders are read when first drawn; a game without them would show nothing useful.
    if (Assets::Folder().empty()) {
        std::fprintf(
            stderr,
            "talomir: the game's data files (a folder with shaders/) were not found (the line above\n"
            "lists where); set TALOMIR_ASSETS_DIR to that folder.\n");
        Window::Close();
        return 1;
    }
    Log::Info("Assets: " + Assets::Folder().string());
    // Texts, pointer and keys, clipboard and the system language from SDL.
    SdlUI::Install();
    // Web addresses in the browser; HTTPS requests as jobs of the runner's blocking lane.
    SdlBrowser::Install();
    CurlHttp::Install();
    // Microphones and the output device; without any the game still runs and says so in the log.
    if (!SdlAudio::Install()) Log::Warning("No audio: recording and playback are not available");
    Scene scene;
    // The event pump goes into the frame before the UI's input step, so the UI sees this frame's events.
    Window::AttachTo(scene);
    GameSceneOptions sceneOptions;
    sceneOptions.development = GameScene::DevelopmentBuild();
    sceneOptions.originalFile = options.original;
    scene.Load([&](Scene& s) {
        GameScene::Build(s, sceneOptions);
        if (options.frames > 0)
            s.CreateObject("Quit After Frames")->AddComponent<QuitAfterFrames>(options.frames);
        // The browser build's look into the game for its tests; on the desktop a frame log when asked.
        GameProbe::AddTo(s);
    });
    char phases[160];
    std::snprintf(phases, sizeof phases,
                  "Start-up: window and GL context %.1f ms, devices and scene built %.1f ms", openMs,
                  MillisecondsSince(buildStart));
    Log::Info(phases);
    const auto loopStart = std::chrono::steady_clock::now();
    Window::RunGameLoop(scene);
    if (options.frames > 0) {
        std::snprintf(phases, sizeof phases, "Start-up: %d frames and their tasks in %.1f ms", options.frames,
                      MillisecondsSince(loopStart));
        Log::Info(phases);
    }
    scene.Teardown();
    CurlHttp::Shutdown();
    JobRunner::Stop();
    // The devices close; SDL's audio subsystem is left to the exit (its quit waits for a sleeping thread).
    SdlAudio::CloseDevicesForExit();
    SdlUI::Shutdown();
    Window::Close();
    return 0;
}
