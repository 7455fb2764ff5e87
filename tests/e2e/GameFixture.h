// The whole game in-process under SDL's offscreen driver, driven as a player drives it: the test pushes
// SDL mouse, key and drop events at the buttons' places on the window and waits on the game's state (its
// step, its panels), never on wall time. The recordings come from the file microphone (speech made with
// espeak-ng), paced by the frames, which run as fast as they can. Screenshots go to
// e2e-screenshots/<test name>/ in the build folder.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioFile.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlUI.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "recording/Recorder.h"
#include "recording/RoundScore.h"
#include "scene/GameController.h"
#include "scene/GameScene.h"
#include "support/GuideSeen.h"
#include "support/OffscreenWindow.h"
#include "support/TestEnv.h"
#include "ui/LangError.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/ObjectTemplates.h"
#include "ui/ToastMessage.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"

namespace e2etest {

namespace fs = std::filesystem;

constexpr int kWidth = 540, kHeight = 960;
constexpr float kFrame = 1.f / 60.f;

class GameFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir round", kWidth, kHeight, true);
        opened_ = window.opened;
        fontOk_ = window.text;
    }
    static void TearDownTestSuite() { testenv::CloseOffscreenWindow(); }

    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        ASSERT_TRUE(fontOk_) << "DejaVu Sans could not be opened";
        music_ = testenv::FreshDir("music");
        setenv("XDG_MUSIC_DIR", music_.c_str(), 1);
        shots_ = testenv::BinaryDir() / "e2e-screenshots" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(shots_);
        fs::create_directories(shots_);
        setenv("XDG_PICTURES_DIR", shots_.c_str(), 1);

        // A phrase and a second of silence, in a loop: a recording as long as the loop holds it whole.
        const fs::path wav = testenv::FreshDir("speech") / "phrase.wav";
        ASSERT_EQ(testenv::Shell("espeak-ng -s 150 -w '" + wav.string() + "' 'hello there my good friend'"),
                  0);
        std::vector<float> speech;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(wav.string(), 22050, speech, error)) << error;
        speech.resize(speech.size() + 22050, 0.f);
        loopSeconds_ = float(speech.size()) / 22050.f;
        ASSERT_EQ(testenv::Shell("sox '" + wav.string() + "' '" + (wav.parent_path() / "loop.wav").string() +
                                 "' pad 0 1"),
                  0);
        Microphone::UseFileForThisRun((wav.parent_path() / "loop.wav").string());
        phrase_ = wav;

        Input::Reset();
        Canvas::SetScreenSize({0, 0});
        Canvas::SetRenderBackend(nullptr);
        Window::AttachTo(scene_);
        // The rounds are played, not the first-run guide (its own test clears this).
        if (seedGuideSeen_) testenv::SeedGuideSeen();
        scene_.Load([this](Scene& s) { game_ = GameScene::Build(s); });
        Globals::canvas = game_.canvas;
    }
    void TearDown() override {
        scene_.Teardown();
        Microphone::EndAll();
        Microphone::UseFileForThisRun("");
        Globals::canvas = nullptr;
    }

    // One frame; `afterFrame_`, when set, gets its wall time in seconds. With `realTime_` the frames keep
    // to the clock as the game's own loop does: at most 60 a second, each standing for the real time since
    // the one before (at most a quarter of a second), so the sound devices and the frames agree on a busy
    // machine too.
    void Frame() {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        float step = kFrame;
        if (realTime_ && lastFrame_ != steady_clock::time_point{})
            step = float(std::min(duration<double>(start - lastFrame_).count(), 0.25));
        lastFrame_ = start;
        scene_.Frame(step);
        if (afterFrame_) afterFrame_(duration<double>(steady_clock::now() - start).count());
        if (realTime_)
            std::this_thread::sleep_until(start +
                                          duration_cast<steady_clock::duration>(duration<double>(kFrame)));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Seconds(float s) {
        if (!realTime_) return Frames(int(s / kFrame + 0.5f));
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
        while (std::chrono::steady_clock::now() < end) Frame();
    }
    // Runs frames until `done` holds (at most `limit` game seconds). The game's helper threads (the
    // original's processing, the scorer) work in real time while the frames run as fast as they can: on a
    // busy machine a bound in frames alone would run out before they are done, so before each look at
    // `done` they finish what they were given.
    bool Until(const std::function<bool()>& done, float limit = 20.f) {
        for (int i = 0; i < int(limit / kFrame); ++i) {
            WaitForHelpers();
            if (done()) return true;
            Frame();
        }
        WaitForHelpers();
        return done();
    }
    // Runs frames until `done` holds, for at most `seconds` of real time: for what ends on the clock (a
    // sound device playing, a server's time-out), however many frames a machine draws meanwhile.
    bool UntilOnTheClock(const std::function<bool()>& done, double seconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            WaitForHelpers();
            Frame();
        }
        return true;
    }
    void WaitForHelpers() const {
        game_.recorder->WaitForProcessing();
        if (RoundScore::main) RoundScore::main->WaitForScoring();
    }
    // The menu is still (no step change running, buttons not frozen, none waiting for the view to reach
    // its piece) and nothing of the round is on its way (no file being read as the original, the original
    // processed, every score delivered). On a slow machine whose frames stand for less time than the
    // sound device's, the view may still be moving when a piece's playback ends.
    bool Settled() const {
        return !game_.menu->cor_ShowLabelsForStep.IsRunning() && !MenuButton::blockUpdate &&
               !game_.recorder->setInteractableRunning() && !game_.recorder->processingOriginal() &&
               !game_.controller->loadingOriginal() && !(RoundScore::main && RoundScore::main->scoring());
    }
    bool SettledAt(int step) const { return Settled() && game_.recorder->round().step == step; }

    // The window point (SDL's, origin top-left) at the centre of an object's rectangle.
    glm::ivec2 WindowPoint(GameObject* o) {
        auto* rt = o->GetComponent<RectTransform>();
        glm::vec3 c[4];
        rt->GetWorldCorners(c);
        const glm::vec3 mid = (c[0] + c[2]) * 0.5f;
        // World is screen space for the overlay surface: drawable pixels, origin bottom-left.
        const float scale = float(kWidth) / float(Screen::width());
        return {int(mid.x * scale), int(float(kHeight) - mid.y * scale)};
    }
    // The input path: SDL events pushed into the game's queue. A fixture may send them another way (a
    // window system's own input) by overriding these three.
    virtual void Push(Uint32 type, glm::ivec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(Window::sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = at.x;
        e.button.y = at.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The pointer moved onto a window point, as a mouse comes before it presses.
    virtual void MoveTo(glm::ivec2 at) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = SDL_GetWindowID(Window::sdlWindow());
        move.motion.x = at.x;
        move.motion.y = at.y;
        SDL_PushEvent(&move);
    }
    // A click whose press and release come in one frame (a quick tap): both are queued before it.
    void Tap(GameObject* o, const std::string& what) {
        ASSERT_TRUE(o && o->activeInHierarchy()) << what << " is not shown";
        const glm::ivec2 at = WindowPoint(o);
        MoveTo(at);
        Push(SDL_MOUSEBUTTONDOWN, at);
        Push(SDL_MOUSEBUTTONUP, at);
        Frames(2);
    }
    // A click as a player makes it: down, a few frames, up.
    void Click(GameObject* o, const std::string& what) {
        ASSERT_TRUE(o && o->activeInHierarchy()) << what << " is not shown";
        const glm::ivec2 at = WindowPoint(o);
        MoveTo(at);
        Push(SDL_MOUSEBUTTONDOWN, at);
        Frames(3);
        Push(SDL_MOUSEBUTTONUP, at);
        Frames(2);
    }
    void Click(const Ref<MenuButton>& b, const std::string& what) {
        Click(b ? b->gameObject() : nullptr, what);
    }
    GameObject* Find(const std::string& name) { return scene_.Find(name); }
    virtual void PushKey(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(Window::sdlWindow());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Drop(const fs::path& file) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.windowID = SDL_GetWindowID(Window::sdlWindow());
        e.drop.file = SDL_strdup(file.c_str());  // the game frees it, as SDL's own drops
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        Frames(2);
    }
    // A key pressed and let go as a player does: down, a few frames, up.
    void Key(SDL_Keycode key) {
        PushKey(SDL_KEYDOWN, key);
        Frames(3);
        PushKey(SDL_KEYUP, key);
        Frames(2);
    }
    void Shot(const std::string& name) {
        Window::RequestScreenshot();
        Frames(1);
        const fs::path taken = Window::lastScreenshot();
        ASSERT_TRUE(fs::exists(taken)) << name;
        fs::rename(taken, shots_ / (name + ".png"));
    }
    bool Shown(const Ref<UI_LabelEasing>& l) const { return l && !l->isHided && !l->inProcess; }
    // The toasts on the canvas now, oldest first.
    std::vector<ToastMessage*> Toasts() {
        std::vector<ToastMessage*> out;
        GameObject* canvas = game_.canvas->gameObject();
        for (int i = 0; i < canvas->childCount(); ++i)
            if (auto* t = canvas->GetChild(i)->GetComponent<ToastMessage>()) out.push_back(t);
        return out;
    }

    // Records with the button: presses it, lets `seconds` of the microphone in, presses it again.
    void RecordWith(const Ref<MenuButton>& button, float seconds, const std::string& what) {
        Click(button, what);
        ASSERT_TRUE(game_.recorder->recFlag) << what << " did not start";
        Seconds(seconds);
        Click(button, what);
        ASSERT_FALSE(game_.recorder->recFlag) << what << " did not stop";
    }

    // A whole round by clicks; `save` saves the original and the result at the end.
    void PlayRoundByClicks(bool save = true) {
        Recorder* rec = game_.recorder;
        Menu* menu = game_.menu;
        ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
        Shot("0-record");
        RecordWith(menu->mBtn_Step0_Record, loopSeconds_ + 0.1f, "the original");
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        const int slices = int(rec->round().pieces.size());
        ASSERT_GE(slices, 1);
        Shot("1-solve");
        for (int k = 0; k < slices; ++k) {
            ASSERT_EQ(rec->round().piece, k);
            Click(menu->mBtn_Step1_PlaySegment, "play the slice");
            ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }));
            RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.2f, "the solve " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
            if (k == 0) Shot("1-solved-first");
        }
        ASSERT_TRUE(Until([&] { return SettledAt(2); }));
        Shot("2-complete");
        Click(menu->label_Step2_Complete->gameObject(), "put together");
        ASSERT_TRUE(Until([&] { return SettledAt(3); }));
        Shot("3-result");
        Click(menu->mBtn_Step3_PlaySolve, "play the result");
        ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec->isPlayState; }, 40.f));
        Seconds(1.5f);  // the button move and set 5
        Shot("4-final");
        Click(menu->mBtn_Step4_PlayOriginal, "play the original");
        ASSERT_TRUE(Until([&] { return !rec->isPlayState; }, 70.f));
        if (save) SaveBoth();
    }
    void SaveBoth() {
        Menu* menu = game_.menu;
        for (const char* which : {"Original", "Result"}) {
            Click(Find("Step4_Save"), "save");
            ASSERT_TRUE(Until([&] { return Shown(menu->label_Save); }, 2.f));
            Shot(std::string("5-save-") + which);
            Click(menu->label_Save->gameObject()->FindChild(which), which);
            ASSERT_TRUE(Until([&] { return Shown(menu->label_Saved); }, 3.f)) << LogText();
            Shot(std::string("6-saved-") + which);
            Click(menu->label_Saved->gameObject()->FindChild("OK"), "OK");
            ASSERT_TRUE(
                Until([&] { return menu->label_Saved->isHided && !menu->label_Saved->inProcess; }, 2.f));
        }
    }
    // The same round with the keys only.
    void PlayRoundByKeys() {
        Recorder* rec = game_.recorder;
        Menu* menu = game_.menu;
        ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
        Key(SDLK_SPACE);
        ASSERT_TRUE(rec->recFlag) << "Space starts the original";
        Seconds(loopSeconds_ + 0.1f);
        Key(SDLK_SPACE);
        ASSERT_FALSE(rec->recFlag);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        Shot("1-solve");
        // Escape offers to quit; Escape again closes the prompt and the round goes on.
        Key(SDLK_ESCAPE);
        ASSERT_TRUE(Until([&] { return Shown(menu->label_Exit); }, 2.f));
        Shot("1-exit");
        Key(SDLK_SPACE);
        EXPECT_FALSE(rec->recFlag) << "the game's keys rest under a panel";
        Key(SDLK_ESCAPE);
        ASSERT_TRUE(Until([&] { return menu->label_Exit->isHided && !menu->label_Exit->inProcess; }, 2.f));
        const int slices = int(rec->round().pieces.size());
        for (int k = 0; k < slices; ++k) {
            Key(SDLK_RETURN);
            EXPECT_TRUE(rec->isPlayState) << "Enter plays the piece";
            ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }));
            Key(SDLK_SPACE);
            ASSERT_TRUE(rec->recFlag) << "Space records the solve " << k;
            Seconds(1.2f);
            Key(SDLK_SPACE);
            ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
            if (k == 0 && slices > 1) {
                // Left goes back a piece, Right forward again over the solved one.
                Key(SDLK_LEFT);
                EXPECT_EQ(rec->round().piece, 0);
                ASSERT_TRUE(Until([&] { return Settled(); }));
                Key(SDLK_RIGHT);
                EXPECT_EQ(rec->round().piece, 1);
                ASSERT_TRUE(Until([&] { return Settled(); }));
            }
        }
        ASSERT_TRUE(Until([&] { return SettledAt(2); }));
        Key(SDLK_RETURN);
        ASSERT_TRUE(Until([&] { return SettledAt(3); })) << "Enter puts the pieces together";
        Key(SDLK_RETURN);
        ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec->isPlayState; }, 40.f))
            << "Enter plays the result";
        Seconds(1.5f);
        Key(SDLK_RETURN);
        EXPECT_TRUE(rec->isPlayState) << "Enter plays the original";
        ASSERT_TRUE(Until([&] { return !rec->isPlayState; }, 70.f));
        for (SDL_Keycode which : {SDLK_o, SDLK_s}) {
            Key(SDLK_s);
            ASSERT_TRUE(Until([&] { return Shown(menu->label_Save); }, 2.f)) << "S opens the save panel";
            Key(which);
            ASSERT_TRUE(Until([&] { return Shown(menu->label_Saved); }, 3.f)) << LogText();
            Key(SDLK_ESCAPE);
            ASSERT_TRUE(
                Until([&] { return menu->label_Saved->isHided && !menu->label_Saved->inProcess; }, 2.f));
        }
        Shot("4-saved");
        // Escape closes the save panel without saving.
        Key(SDLK_s);
        ASSERT_TRUE(Until([&] { return Shown(menu->label_Save); }, 2.f));
        Key(SDLK_ESCAPE);
        ASSERT_TRUE(Until([&] { return menu->label_Save->isHided && !menu->label_Save->inProcess; }, 2.f));
    }
    void ExpectTwoSavedFiles() {
        const fs::path album = music_ / "Talomir";
        ASSERT_TRUE(fs::is_directory(album));
        uintmax_t original = 0, solve = 0;
        for (const auto& entry : fs::directory_iterator(album)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("O_", 0) == 0) original = fs::file_size(entry.path());
            if (name.rfind("S_", 0) == 0) solve = fs::file_size(entry.path());
        }
        EXPECT_EQ(original, 44u + 2u * uintmax_t(game_.recorder->round().original->samples()));
        EXPECT_EQ(solve, 44u + 2u * uintmax_t(game_.recorder->round().result->samples()));
    }

    std::string LogText() const {
        std::string all;
        for (const auto& line : log_.Lines()) all += line.text + "\n";
        return all;
    }

    LogCapture log_;
    std::function<void(double seconds)> afterFrame_;
    static inline bool opened_ = false, fontOk_ = false;
    Scene scene_;
    GameScene game_;
    fs::path music_, shots_, phrase_;
    float loopSeconds_ = 0;
    bool seedGuideSeen_ = true;
    bool realTime_ = false;
    std::chrono::steady_clock::time_point lastFrame_{};
};

}  // namespace e2etest
