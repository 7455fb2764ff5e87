// The game on the headless runtime, saving again and again until it is killed (the kill test):
//   kill_game_saver DIR SPEECH.wav IMITATION.wav        a round, then saves in a loop, for 60 s at most
//   kill_game_saver DIR SPEECH.wav IMITATION.wav once   a round and one pass of saves, then exits 0 (the
//                                                       next run after a kill)
// The game scene is the real one (GameScene::Build). A round: SPEECH as the original fed to the headless
// microphone, each slice played and imitated with IMITATION, the pieces put together. A pass of saves: the
// original and the result exported as the save panel does (Recorder::SaveSound: the media saver into
// DIR/music/Talomir/), then the settings stored as the settings screen's Save does (Menu::SaveSettings:
// the preferences store in DIR/prefs/), a changed one each pass. Each pass removes the exports of the one
// before it, so that the folder stays small. Exit status 0 done, 1 a round that did not come about, 2 bad
// arguments.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/AudioClock.h"
#include "platform/AudioFile.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/MediaSaver.h"
#include "platform/Microphone.h"
#include "platform/Permissions.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "scene/GameScene.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr const char* kMic = "Headless Microphone";

struct Game {
    HeadlessRuntime rt{1.f / 60.f};
    HeadlessMicrophone* mic = nullptr;
    GameScene scene;

    bool RunUntil(const std::function<bool()>& done, float seconds) {
        return rt.RunUntil(done, int(seconds * 60.f) + 1);
    }
    bool Settled() {
        return RunUntil([&] { return !scene.menu->cor_ShowLabelsForStep.IsRunning(); }, 5.f);
    }
    // Presses a record button's action, lets the samples in, presses it again.
    void Record(const std::vector<float>& samples, const std::function<void()>& startStop) {
        startStop();
        mic->Feed(kMic, samples);
        rt.StepSeconds(float(samples.size()) / kRate + 0.2f);
        startStop();
    }
    bool PlayRound(const std::vector<float>& speech, const std::vector<float>& imitation) {
        Recorder* rec = scene.recorder;
        if (!RunUntil([&] { return rec->isMicrophoneInitialized; }, 5.f) || !Settled()) return false;
        Record(speech, [rec] { rec->RecordOriginal_StartStop(); });
        rec->WaitForProcessing();
        if (!RunUntil([&] { return !rec->processingOriginal() && rec->round().step == 1; }, 5.f) ||
            !Settled())
            return false;
        const int slices = int(rec->round().pieces.size());
        for (int k = 0; k < slices; ++k) {
            rec->PlayCurrentSegment();
            if (!RunUntil([&] { return !rec->isPlayState; }, 5.f)) return false;
            if (!RunUntil([&] { return scene.menu->mBtn_Step1_RecordSolveSegment->interactable; }, 3.f))
                return false;
            Record(imitation, [rec] { rec->RecordSolve_StartStop(); });
            if (!Settled()) return false;
        }
        if (rec->round().step != 2) return false;
        rec->ShowFinalSolve();
        return rec->round().result != nullptr && Settled();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const fs::path dir = argv[1];
    const bool once = argc > 4 && std::strcmp(argv[4], "once") == 0;
    setenv("TALOMIR_PREFS_DIR", (dir / "prefs").c_str(), 1);
    setenv("XDG_MUSIC_DIR", (dir / "music").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("TALOMIR_DEVELOPMENT", "1", 1);
    std::vector<float> speech, imitation;
    std::string error;
    if (!ReadAudioFileMono(argv[2], kRate, speech, error) ||
        !ReadAudioFileMono(argv[3], kRate, imitation, error))
        return 2;

    Log::SetEchoToStderr(false);
    Canvas::SetScreenSize({1080, 1920});
    Canvas::SetRenderBackend(nullptr);
    Text::SetBackend(nullptr);
    AudioClock::Set(nullptr);
    Game game;
    game.mic = &HeadlessMicrophone::Install();
    // Rounds are played here, not the first-run guide.
    Prefs::SetInt("Guide_Seen", 1);
    game.rt.Load([&](Scene& s) { game.scene = GameScene::Build(s); });
    Globals::canvas = game.scene.canvas;
    if (!game.PlayRound(speech, imitation)) return 1;

    Recorder* rec = game.scene.recorder;
    Menu* menu = game.scene.menu;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<fs::path> previous;
    int pass = 0;
    do {
        std::vector<fs::path> saved;
        for (bool original : {true, false}) {
            const fs::path before = MediaSaver::LastSavedPath();
            rec->SaveSound(original);
            if (MediaSaver::LastSavedPath() == before) return 1;
            saved.push_back(MediaSaver::LastSavedPath());
            game.rt.Step(1);
        }
        for (const fs::path& file : previous) fs::remove(file);
        previous = saved;
        ++pass;
        Settings::segmentLength = 1.f + 0.25f * float(pass % 9);
        menu->SaveSettings();
        game.rt.Step(1);
    } while (!once && std::chrono::steady_clock::now() < end);
    game.rt.scene().Teardown();
    Microphone::EndAll();
    return 0;
}
