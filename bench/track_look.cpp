// The track view's picture, for comparing two builds' looks pixel by pixel (bench/README.md, "Track
// display"). Draws a fixed scene on SDL's offscreen driver (Mesa's software GL) and writes the last frame
// as raw RGBA bytes (rows bottom-up) and as a PNG to look at; the clock is the frames' own, so two builds
// draw the same moment. Compares two such dumps: how many pixels differ and by how much at most per channel.
//   bench_track_look shot VIEW WxH OUT      (VIEW: still | lanes; writes OUT.rgba and OUT.png)
//   bench_track_look compare A.rgba B.rgba  (exit 1 when the sizes differ)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/CameraController.h"
#include "display/Spectre.h"
#include "display/TrackView.h"
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/sdl/Window.h"
#include "util/Settings.h"

namespace {

// Syllables of a buzz with pauses, as in bench_display.
std::vector<float> Speech(float seconds, float gain) {
    const int rate = Settings::sampleRate;
    std::vector<float> out(size_t(seconds * float(rate)), 0.f);
    size_t at = 0;
    for (int k = 0; at < out.size(); ++k) {
        const size_t length = size_t((0.2f + 0.05f * float(k % 4)) * float(rate));
        const float loud = gain * (0.2f + 0.3f * float((k * 7) % 5) / 4.f);
        for (size_t i = 0; i < length && at + i < out.size(); ++i)
            out[at + i] = loud * std::sin(3.14159265f * float(i) / float(length)) *
                          std::sin(2.f * 3.14159265f * 180.f * float(i) / float(rate));
        at += length + size_t((k % 3 == 2 ? 0.35f : 0.08f) * float(rate));
    }
    return out;
}

int Shot(const std::string& kind, int width, int height, const std::string& out) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Log::SetEchoToStderr(false);
    Settings::SetStartupValues();
    if (!Window::Open({"Talomir look", width, height, false})) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    std::shared_ptr<Texture2D> frame;
    {
        Scene scene;
        TrackView view;
        scene.Load([&](Scene& s) {
            auto* sky = s.CreateObject("Sky")->AddComponent<Camera>();
            sky->depth = -1;
            sky->cullingMask = 0;
            sky->backgroundColor = {0x14 / 255.f, 0x1C / 255.f, 0x40 / 255.f, 1.f};
            view = TrackView::Build(s);
        });
        Spectre& track = *view.spectre;
        auto original = std::make_shared<Spectre::Segment>(true);
        original->SetName("SpectreOriginal");
        original->SetActive(true);
        track.segmentOriginal = track.segmentCurrent = original;
        const auto phrase = Speech(kind == "lanes" ? 6.f : 20.f, 1.f);
        original->Recalculate(phrase);
        if (kind == "lanes") {
            // Step 1: three pieces, the first imitated, the second current and lit.
            const int length = int(phrase.size());
            track.recordingFeed.originalLength = [length] { return length; };
            std::vector<TrimInfo> slices(3);
            const int cuts[] = {0, 33075, 99225, 132300};
            for (int k = 0; k < 3; ++k) {
                slices[size_t(k)].sliceFrom = cuts[k];
                slices[size_t(k)].sliceTo = cuts[k + 1];
            }
            track.CreateSolveSegments(3);
            track.CreateAndFillOriginalSegmentsData(slices);
            Spectre::Segment& solve = *track.list_SolveSegments[0];
            solve.SetActive(true);
            solve.Recalculate(Speech(1.7f, 1.3f));
            track.ConnectRemainingSegments();
            track.segmentCurrent = track.list_SolveSegments[1];
            const auto& point = track.list_OriginalSegmentsData[1];
            original->SetSliceParams(point.pointLeft / original->Width(),
                                     point.pointRight / original->Width());
            view.cameraController->MoveToSegmentID(1);
            track.UpdateSegmentPositions();
        } else {
            view.cameraController->MoveToPoint(3.f);
        }
        Window::AttachTo(scene);
        scene.slots.present.insert(scene.slots.present.begin(),
                                   [&frame] { frame = ScreenCapture::CaptureAsTexture(); });
        for (int i = 0; i < 90; ++i) scene.Frame(1 / 60.f, FrameDraw::Always);
        scene.Teardown();
    }
    Window::Close();
    if (!frame) return 1;
    std::ofstream raw(out + ".rgba", std::ios::binary);
    const auto bytes = frame->data();
    raw.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto png = Png::Encode(*frame);
    if (!raw || png.empty() || !Png::WriteReplacing(out + ".png", png)) return 1;
    std::printf("%s: %d x %d\n", out.c_str(), frame->width(), frame->height());
    return 0;
}

std::vector<unsigned char> Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Compare(const char* a, const char* b) {
    const auto x = Read(a), y = Read(b);
    if (x.size() != y.size() || x.empty()) {
        std::printf("sizes differ: %zu and %zu bytes\n", x.size(), y.size());
        return 1;
    }
    int worst = 0;
    size_t differing = 0, over2 = 0;
    for (size_t p = 0; p + 3 < x.size(); p += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(x[p + c]) - int(y[p + c])));
        worst = std::max(worst, d);
        differing += d > 0;
        over2 += d > 2;
    }
    std::printf("pixels %zu, differing %zu, by more than 2 levels %zu, largest difference %d\n", x.size() / 4,
                differing, over2, worst);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return Compare(argv[2], argv[3]);
    int width = 0, height = 0;
    if (argc == 5 && std::strcmp(argv[1], "shot") == 0 && std::sscanf(argv[3], "%dx%d", &width, &height) == 2)
        return Shot(argv[2], width, height, argv[4]);
    std::fprintf(stderr, "usage: bench_track_look shot still|lanes WxH OUT | compare A.rgba B.rgba\n");
    return 2;
}
