// Whole rounds of the game in a real X window (Xvfb, not SDL's offscreen driver), played as a player plays
// them: the clicks and the keys come from the X server's input (xdotool's XTEST events), the frames keep to
// the clock, and the sound goes to a real SDL output device (the disk driver, which writes the device's
// stream to a file at the device's pace). Each round ends with the original and the result saved; then the
// stream that reached the output device is searched for the game's own sounds and for what was played.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/GameFixture.h"
#include "platform/sdl/SdlAudio.h"
#include "ui/GameSounds.h"
#include "util/Settings.h"

namespace {

using namespace e2etest;

// The keysym names xdotool takes for the keys the rounds press.
std::string KeysymName(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE:
            return "space";
        case SDLK_RETURN:
            return "Return";
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        case SDLK_BACKSPACE:
            return "BackSpace";
        default:
            // Letters and digits are their own names.
            return std::string(1, char(key));
    }
}

// Where `needle` lies in `hay` as a whole copy of its samples (the stream mixed nothing else in there):
// the best normalised correlation at the stream's onsets (a rise out of at least 50 ms of silence), from
// a few samples before each onset to `reach` samples after it.
struct Found {
    double correlation = 0;
    size_t at = 0;
};
Found FindCopy(const std::vector<float>& hay, const std::vector<float>& needle, size_t reach = 8) {
    Found best;
    if (needle.empty() || hay.size() < needle.size()) return best;
    double needleEnergy = 0;
    for (float v : needle) needleEnergy += double(v) * v;
    const size_t quiet = 22050 / 20;
    size_t silent = quiet;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        if (std::fabs(hay[i]) <= 1e-6f) {
            ++silent;
            continue;
        }
        if (silent >= quiet) {
            const size_t from = i >= 8 ? i - 8 : 0;
            for (size_t at = from; at <= i + reach && at + needle.size() <= hay.size(); ++at) {
                double dot = 0, energy = 0;
                for (size_t k = 0; k < needle.size(); ++k) {
                    dot += double(hay[at + k]) * needle[k];
                    energy += double(hay[at + k]) * hay[at + k];
                }
                const double c = energy > 0 ? dot / std::sqrt(energy * needleEnergy) : 0;
                if (c > best.correlation) best = {c, at};
            }
        }
        silent = 0;
    }
    return best;
}

class RoundUnderX : public GameFixture {
  protected:
    static void SetUpTestSuite() {
        // Xvfb's display (xvfb-run sets DISPLAY), the real X11 video driver.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        opened_ = Window::Open({"Talomir round under X", kWidth, kHeight, false});
        fontOk_ = opened_ && SdlUI::Install();
    }
    static void TearDownTestSuite() {
        SdlUI::Shutdown();
        Window::Close();
    }

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
        ASSERT_EQ(testenv::Shell("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
        // The sound device: SDL's disk driver, whose output thread writes the mixed stream (mono 32-bit
        // floats at the output rate) to a file, a device buffer at a time, at the device's pace.
        const fs::path dir = testenv::FreshDir("xsound");
        output_ = dir / "output.f32";
        const fs::path capture = dir / "capture.raw";
        std::ofstream(capture.string()).put('\0');
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", capture.c_str(), 1);
        ASSERT_TRUE(SdlAudio::Install());
        ASSERT_NE(SdlAudio::OutputDeviceId(), 0u) << "no output device on the disk driver";

        GameFixture::SetUp();
        realTime_ = true;
        ASSERT_TRUE(Settings::sounds) << "a fresh player's game has its sounds on";
        // The pointer goes into the window and the window takes the keyboard, as a player's first click
        // would.
        SDL_RaiseWindow(Window::sdlWindow());
        SDL_SetWindowInputFocus(Window::sdlWindow());
        Frames(5);
    }
    void TearDown() override {
        GameFixture::TearDown();
        SdlAudio::Shutdown();  // the device's file is closed: the whole stream is in it
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"})
            unsetenv(name);
    }

    // The input of the X server: xdotool's XTEST events, at the screen point of the window point. Each
    // waits until SDL has the event in its queue (untaken: the next frame takes it), so that a press and
    // a release meant for different frames do not run together.
    glm::ivec2 ScreenPoint(glm::ivec2 at) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(Window::sdlWindow(), &x, &y);
        return {x + at.x, y + at.y};
    }
    void Xdotool(const std::string& args, Uint32 arrives) {
        ASSERT_EQ(testenv::Shell("xdotool " + args), 0) << args;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            SDL_PumpEvents();
            SDL_Event e;
            if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, arrives, arrives) > 0) return;
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "xdotool " << args << " never reached SDL";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void MoveTo(glm::ivec2 at) override {
        const glm::ivec2 p = ScreenPoint(at);
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        if (x == p.x && y == p.y) return;  // already there: X sends no motion
        Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y), SDL_MOUSEMOTION);
    }
    void Push(Uint32 type, glm::ivec2 at) override {
        MoveTo(at);
        const bool down = type == SDL_MOUSEBUTTONDOWN;
        Xdotool(std::string(down ? "mousedown" : "mouseup") + " 1", type);
        ++clicks_;
    }
    void PushKey(Uint32 type, SDL_Keycode key) override {
        const bool down = type == SDL_KEYDOWN;
        Xdotool(std::string(down ? "keydown " : "keyup ") + KeysymName(key), type);
        ++keys_;
    }

    // The stream the output device was given, as far as it has been written.
    std::vector<float> OutputStream() const {
        std::vector<float> samples;
        std::ifstream in(output_, std::ios::binary);
        in.seekg(0, std::ios::end);
        const auto bytes = size_t(in.tellg());
        in.seekg(0);
        samples.resize(bytes / sizeof(float));
        in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        return samples;
    }

    // What the output device must have been given, after a whole round: the game's sounds that nothing
    // else plays over (the pieces put together; a button's click in the mouse round) each as a copy of its
    // samples peaking below -18 dBFS, and the starts of the result and the original as they were played.
    // (A star's chime may come while the next piece plays, so it is left to the in-process sound tests.)
    void ExpectTheRoundReachedTheOutput(bool clicks) {
        // What was played is kept before the teardown closes the device.
        const std::vector<float> result = Start(game_.recorder->round().result);
        const std::vector<float> original = Start(game_.recorder->round().original);
        UntilOnTheClock([] { return false; }, 0.5);  // the last device buffers
        SdlAudio::Shutdown();
        const std::vector<float> stream = OutputStream();
        ASSERT_GT(stream.size(), size_t(22050 * 10)) << "the output device was given less than 10 s";
        struct Expected {
            const char* what;
            std::vector<float> samples;
            bool gameSound;
            size_t reach = 8;
        };
        // A game sound is matched by its first 40 ms: the next one may cut it (a row's stars follow one
        // another closely).
        const auto opening = [](std::vector<float> s) {
            s.resize(std::min(s.size(), size_t(SdlAudio::kOutputRate / 25)));
            return s;
        };
        std::vector<Expected> expected = {
            {"the sound of the pieces put together",
             opening(GameSounds::SynthesiseAssembled(SdlAudio::kOutputRate)), true},
            // A click's tick (30 ms) may come with the press that starts a playback: a clip is matched
            // from 50 ms on, up to 0.15 s after the stream's onset.
            {"the result", result, false, size_t(SdlAudio::kOutputRate * 0.15)},
            {"the original", original, false, size_t(SdlAudio::kOutputRate * 0.15)},
        };
        if (clicks)
            expected.push_back(
                {"a button's click", opening(GameSounds::SynthesiseClick(SdlAudio::kOutputRate)), true});
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.what);
            const Found found = FindCopy(stream, e.samples, e.reach);
            EXPECT_GT(found.correlation, 0.98) << e.what << " is not in the output stream";
            if (!e.gameSound || found.correlation <= 0.98) continue;
            float peak = 0;
            for (size_t k = 0; k < e.samples.size(); ++k)
                peak = std::max(peak, std::fabs(stream[found.at + k]));
            EXPECT_LE(20 * std::log10(peak), -18.f) << e.what << " peaks above -18 dBFS";
            EXPECT_GE(20 * std::log10(peak), -30.f) << e.what << " is barely audible";
        }
    }
    // 0.2 s of a clip from 50 ms after its start (what its playback starts with, after a click's tick).
    static std::vector<float> Start(const AudioClipPtr& clip) {
        if (!clip) return {};
        std::vector<float> all(size_t(clip->samples()));
        clip->GetData(all, 0);
        const size_t from = std::min(all.size(), size_t(SdlAudio::kOutputRate / 20));
        const size_t to = std::min(all.size(), from + size_t(SdlAudio::kOutputRate / 5));
        return std::vector<float>(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(to));
    }

    fs::path output_;
    int clicks_ = 0, keys_ = 0;
};

TEST_F(RoundUnderX, ARoundPlayedWithTheKeysOnlyEndsWithBothFilesSavedAndItsSoundsOnTheOutputDevice) {
    PlayRoundByKeys();
    ExpectTwoSavedFiles();
    EXPECT_EQ(clicks_, 0) << "the keys-only round used the mouse";
    EXPECT_GT(keys_, 0);
    ExpectTheRoundReachedTheOutput(/*clicks=*/false);
}

TEST_F(RoundUnderX, ARoundPlayedWithTheMouseOnlyEndsWithBothFilesSavedAndItsSoundsOnTheOutputDevice) {
    PlayRoundByClicks();
    ExpectTwoSavedFiles();
    EXPECT_EQ(keys_, 0) << "the mouse-only round used the keys";
    EXPECT_GT(clicks_, 0);
    ExpectTheRoundReachedTheOutput(/*clicks=*/true);
}

}  // namespace
