#include "labapp/LabScenes.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "display/BlurEffect.h"
#include "lab/GraphicsBufferToTexture.h"
#include "lab/VAD.h"
#include "platform/AudioFile.h"
#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "util/Settings.h"

namespace LabScenes {
namespace {

bool OpenWindow(const WindowRun& run) {
    // Without a display the offscreen driver gives a real GL context all the same.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (Window::Open({"Talomir laboratory", run.width, run.height, true})) {
        // The keys (F12) come through the UI toolkit's input, as in the game.
        SdlUI::Install();
        return true;
    }
    std::fprintf(stderr, "talomir-lab: cannot open a window (see the error above)\n");
    return false;
}

void CloseWindow() {
    SdlUI::Shutdown();
    Window::Close();
}

// Ends the run after a number of frames, or when `done` says so. Meanwhile F12 takes a screenshot into
// the pictures folder, as in the game, and prints its path.
class StopWhen : public Component {
  public:
    int framesLeft = 0;  // 0: no limit
    bool screenshotAtTheEnd = false;
    std::function<bool()> done;
    void Awake() override {
        Input::Install(scene());  // a scene without a canvas reads no input otherwise
        ScreenCapture::onTakenByKey = [](const std::string& path) {
            if (!path.empty()) std::printf("%s\n", path.c_str());
        };
    }
    void OnDestroy() override { ScreenCapture::onTakenByKey = nullptr; }
    void Update() override {
        if (Input::GetKeyDown(KeyCode::F12)) ScreenCapture::RequestForPlayer();
    }
    void LateUpdate() override {
        if ((framesLeft > 0 && --framesLeft == 0) || (done && done())) {
            if (screenshotAtTheEnd) Window::RequestScreenshot();
            scene().Quit();
        }
    }
};

std::shared_ptr<Texture2D> LoadPicture(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);  // textures keep their rows bottom-up
    // The final 4 makes stb deliver RGBA whatever the file stores; the size w * h * 4 below
    // depends on it. `channels` only receives the file's own count.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "talomir-lab: cannot read the picture %s (%s)\n", path.c_str(),
                     stbi_failure_reason());
        return nullptr;
    }
    auto tex = Texture2D::Create(w, h, TextureFormat::RGBA8, false);
    tex->SetPixelData(std::span<const uint8_t>(pixels, size_t(w) * size_t(h) * 4));
    // The pixels belong to stb and are released by its own function, after SetPixelData has taken
    // its view of them.
    stbi_image_free(pixels);
    tex->Apply();
    return tex;
}

// A test scene with hard edges to soften: coloured bars and a white disc-like square on dark blue.
void BuildTestPattern(Scene& s) {
    auto* camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5;
    camera->backgroundColor = {0.05f, 0.07f, 0.2f, 1};
    camera->transform()->localPosition = {0, 0, -10};
    const glm::vec4 colours[] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.3f, 1}, {0.3f, 0.4f, 1, 1}, {1, 1, 0.2f, 1}};
    for (int i = 0; i < 4; ++i) {
        auto m = Material::Create("Unlit");
        m->SetColor(colours[i]);
        auto* bar = MeshRenderer::CreateQuad(s, "Bar " + std::to_string(i), nullptr, m);
        // The centres fall at x = -1.8, -0.6, 0.6 and 1.8. With a width of 0.6 the gaps are as
        // wide as the bars, and the lower ends at y = -1 stay clear of the square, whose top is at
        // -1.5.
        bar->transform()->localPosition = {-1.8f + 1.2f * float(i), 1.5f, 0};
        bar->transform()->localScale = {0.6f, 5, 1};
    }
    auto white = Material::Create("Unlit");
    white->SetColor(glm::vec4(1));
    auto* square = MeshRenderer::CreateQuad(s, "Square", nullptr, white);
    square->transform()->localPosition = {0, -2.5f, 0};
    square->transform()->localScale = {2, 2, 1};
}

// Makes only the stretched rectangle under the canvas; the caller adds the component that shows
// something.
GameObject* FullScreenImage(Scene& s, GameObject* canvas, const std::string& name) {
    GameObject* o = s.CreateObject(name, canvas);
    o->AddComponent<RectTransform>()->Fill();
    return o;
}

}  // namespace

int RunVadWindow(const std::string& wavPath, const WindowRun& run) {
    std::vector<float> samples;
    std::string error;
    if (!ReadAudioFileMono(wavPath, Settings::sampleRate, samples, error)) {
        std::fprintf(stderr, "talomir-lab: %s\n", error.c_str());
        return 1;
    }
    if (!OpenWindow(run)) return 1;
    DebugDraw::SetShown(true);
    Scene scene;
    Window::AttachTo(scene);
    VAD* vad = nullptr;
    scene.Load([&](Scene& s) {
        // The bars of n windows span 0.1 n units: the camera fits them, above the energy-row quad.
        const float span = std::max(0.1f * float(samples.size() / size_t(Settings::sampleRate / 10)), 2.f);
        auto* camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = std::max(5.f, span / 2 / camera->aspect() + 0.5f);
        camera->backgroundColor = {0.02f, 0.02f, 0.05f, 1};
        camera->transform()->localPosition = {span / 2, 2.75f, -10};  // from the quad to the top row
        auto material = Material::Create("Unlit");
        material->SetColor(glm::vec4(1));
        auto* quad = MeshRenderer::CreateQuad(s, "VAD", nullptr, material);
        quad->transform()->localPosition = {span / 2, -1.f, 0};
        quad->transform()->localScale = {span, 1, 1};
        auto* source = quad->gameObject()->AddComponent<AudioSource>();
        source->SetClip(AudioClip::FromSamples(std::filesystem::path(wavPath).stem().string(), samples,
                                               Settings::sampleRate));
        vad = quad->gameObject()->AddComponent<VAD>();
        vad->mat_Spectre = material;
        auto* stop = s.CreateObject("Stop")->AddComponent<StopWhen>();
        stop->framesLeft = run.frames;
        stop->screenshotAtTheEnd = run.frames > 0;
    });
    Window::RunGameLoop(scene);
    // A run of a fixed number of frames leaves a screenshot of its last one (in the pictures folder).
    if (!Window::lastScreenshot().empty()) std::printf("%s\n", Window::lastScreenshot().c_str());
    scene.Teardown();
    CloseWindow();
    return 0;
}

int RunCompute(const std::string& outPath, const WindowRun& run) {
    if (!OpenWindow(run)) return 1;
    Scene scene;
    Window::AttachTo(scene);
    GraphicsBufferToTexture* test = nullptr;
    scene.Load([&](Scene& s) {
        auto* camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 1;
        camera->transform()->localPosition = {0, 0, -5};
        auto material = Material::Create("Unlit");
        material->SetColor(glm::vec4(1));
        auto* quad = MeshRenderer::CreateQuad(s, "Compute", nullptr, material);
        quad->transform()->localScale = {1.5f, 1.5f, 1};
        test = quad->gameObject()->AddComponent<GraphicsBufferToTexture>();
        test->computeShader = ComputeShader::Find("GraphicsBufferToTexture");
        auto* stop = s.CreateObject("Stop")->AddComponent<StopWhen>();
        stop->framesLeft = std::max(run.frames, 2);
    });
    Window::RunGameLoop(scene);
    int status = 0;
    if (!test->texture) {
        std::fprintf(stderr, "talomir-lab: no compute shaders on this renderer; no texture made\n");
        status = 1;
    } else if (!Png::WriteReplacing(outPath, Png::Encode(*test->texture))) {
        status = 1;
    } else {
        std::printf("%s\n", outPath.c_str());
    }
    scene.Teardown();
    CloseWindow();
    return status;
}

int RunBlur(const std::string& imagePath, const std::string& outPath, float duration, int iterations,
            int downsamples, const WindowRun& run) {
    if (!OpenWindow(run)) return 1;
    std::shared_ptr<Texture2D> picture;
    if (!imagePath.empty() && !(picture = LoadPicture(imagePath))) {
        CloseWindow();
        return 1;
    }
    Scene scene;
    Window::AttachTo(scene);
    BlurEffect* blur = nullptr;
    std::shared_ptr<Texture2D> shot;
    scene.Load([&](Scene& s) {
        if (picture) {
            s.CreateObject("Main Camera")->AddComponent<Camera>()->cullingMask = 0;
        } else {
            BuildTestPattern(s);
        }
        GameObject* canvas = s.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        if (picture) FullScreenImage(s, canvas, "Picture")->AddComponent<RawImage>()->texture = picture;
        GameObject* overlay = FullScreenImage(s, canvas, "Blur");
        // Hidden until the capture: an overlay without a texture would cover the view in white.
        auto* image = overlay->AddComponent<RawImage>();
        image->raycastTarget = false;
        image->SetEnabled(false);
        blur = overlay->AddComponent<BlurEffect>();
        // The mirror would show the plain capture again at every frame's end: only the blur runs here.
        blur->SetEnabled(false);
        auto* stop = s.CreateObject("Stop")->AddComponent<StopWhen>();
        stop->framesLeft = run.frames;
        // Done one frame after the blur task has ended, so the last pass is on the screen.
        stop->done = [&, after = 0]() mutable {
            if (blur->cor_Blur) return false;
            return ++after >= 2;
        };
    });
    // The finished frame, read just before it is presented.
    scene.slots.present.insert(scene.slots.present.begin(),
                               [&] { shot = ScreenCapture::CaptureAsTexture(); });
    blur->StartBlurImage(duration, iterations, downsamples);
    Window::RunGameLoop(scene);
    int status = 0;
    if (!shot || !Png::WriteReplacing(outPath, Png::Encode(*shot)))
        status = 1;
    else
        std::printf("%s\n", outPath.c_str());
    scene.Teardown();
    CloseWindow();
    return status;
}

}  // namespace LabScenes
