// The game's entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/CheckDonation.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/net/CurlHttp.h"
#include "platform/sdl/PlatformInfo.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBrowser.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "util/Version.h"

namespace {

// Ends the run after a number of frames (--frames N): whole-process timings of the start-up, and smoke
// runs of the game on a machine without anyone to close the window.
class QuitAfterFrames : public Component {
  public:
    explicit QuitAfterFrames(int frames) : left_(frames) {}
    void LateUpdate() override {
        if (--left_ <= 0) scene().Quit();
    }

  private:
    int left_;
};

}  // namespace

int main(int argc, char** argv) {
    int quitAfterFrames = 0;
    bool checkDonation = false;
    std::optional<std::string> donationUrl, donationCa;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "talomir %s - the reverse-singing game\n"
                "Usage: talomir [--help] [--version] [--mic-file PATH]\n"
                "       talomir --check-donation [--url URL] [--ca FILE]\n"
                "  --mic-file PATH  offer an audio file as a microphone for this run (not stored)\n"
                "  --frames N       quit after N frames\n"
                "  --check-donation fetch the donation panel once as the game does, print the outcome\n"
                "                   as JSON (exit 0 accepted, 3 rejected, 4 no reply, 1 no address)\n",
                TalomirVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("talomir %s (%s)\n", TalomirVersion(), SdlVersionText().c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--mic-file") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "talomir: --mic-file needs a path\n");
                return 1;
            }
            Microphone::SetFilePath(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--check-donation") == 0) {
            checkDonation = true;
            continue;
        }
        if ((std::strcmp(argv[i], "--url") == 0 || std::strcmp(argv[i], "--ca") == 0) && checkDonation) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "talomir: %s needs a value\n", argv[i]);
                return 1;
            }
            (argv[i][2] == 'u' ? donationUrl : donationCa) = argv[i + 1];
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            quitAfterFrames = std::atoi(argv[++i]);
            if (quitAfterFrames < 1) {
                std::fprintf(stderr, "talomir: --frames needs a whole number of at least 1\n");
                return 1;
            }
            continue;
        }
        std::fprintf(stderr, "talomir: unknown option '%s' (see --help)\n", argv[i]);
        return 1;
    }
    // No window and no audio: one fetch, its outcome on standard output.
    if (checkDonation) return RunCheckDonation(donationUrl, donationCa);
    if (!Window::Open()) {
        std::fprintf(stderr, "talomir: cannot open the game window (see the error above)\n");
        return 1;
    }
    // Texts, pointer and keys, clipboard and the system language from SDL.
    SdlUI::Install();
    // Web addresses in the browser; HTTPS requests on worker threads.
    SdlBrowser::Install();
    CurlHttp::Install();
    // Microphones and the output device; without any the game still runs and says so in the log.
    if (!SdlAudio::Install()) Log::Warning("No audio: recording and playback are not available");
    Scene scene;
    // The event pump goes into the frame before the UI's input step, so the UI sees this frame's events.
    Window::AttachTo(scene);
    // Until the game scene is built: the night sky's top colour behind an empty view.
    scene.Load([&](Scene& s) {
        auto* camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->backgroundColor = {0x0B / 255.f, 0x10 / 255.f, 0x26 / 255.f, 1.f};
        if (quitAfterFrames > 0)
            s.CreateObject("Quit After Frames")->AddComponent<QuitAfterFrames>(quitAfterFrames);
    });
    Window::RunGameLoop(scene);
    scene.Teardown();
    CurlHttp::Shutdown();
    SdlAudio::Shutdown();
    SdlUI::Shutdown();
    Window::Close();
    return 0;
}
