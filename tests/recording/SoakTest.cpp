// Round after round of the whole game (GameScene: every screen and panel, the outreach panels, the score
// stars) on the headless runtime, played with the keys as a player plays: an original of speech fed to
// the microphone, every slice played and imitated, the result put together and played, the original
// played, both saved from the save panel into the music folder, Backspace twice to start over. The
// donation endpoint answers (a scripted client), the rate prompt is called up with R at start and the
// schedule brings the donation panel after two or three rounds; each is closed with Escape.
//
// After each round nothing may have grown: frame tasks, scene objects and components, textures,
// materials, open files. Leaks of memory are LeakSanitizer's to find (the sanitizer build runs this too).
//
// The number of rounds: TALOMIR_SOAK_ROUNDS (20 by default; scripts/soak.sh runs 500). With
// TALOMIR_SOAK_RSS_FILE set, the resident memory after each round is written there ("round bytes").
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "outreach/Donate.h"
#include "outreach/OutreachFixture.h"
#include "outreach/RateThisApp.h"
#include "platform/Headless.h"
#include "platform/Http.h"
#include "platform/MediaSaver.h"
#include "recording/RecorderScene.h"
#include "recording/RoundScore.h"
#include "scene/GameController.h"
#include "scene/GameScene.h"
#include "storage/SavWav.h"
#include "support/GuideSeen.h"
#include "ui/ScoreStars.h"

using namespace rectest;
namespace fs = std::filesystem;

namespace {

int RoundsToRun() {
    const char* value = std::getenv("TALOMIR_SOAK_ROUNDS");
    if (!value || !*value) return 20;
    return std::max(1, std::atoi(value));
}

size_t OpenFileCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

void CountObjects(const GameObject& object, size_t& objects, size_t& components) {
    ++objects;
    components += object.components().size();
    for (int k = 0; k < object.childCount(); ++k) CountObjects(*object.GetChild(k), objects, components);
}

// What a round must give back before the next one.
struct Census {
    size_t tasks = 0;
    size_t objects = 0;
    size_t components = 0;
    int textures = 0;
    int materials = 0;
    size_t files = 0;

    static Census Of(Scene& scene) {
        Census c;
        c.tasks = scene.RunningTaskCount();
        for (const auto& root : scene.roots()) CountObjects(*root, c.objects, c.components);
        c.textures = Texture::liveCount();
        c.materials = Material::liveCount();
        c.files = OpenFileCount();
        return c;
    }
};

// A few phrases of several words with pauses, taken in turn.
const std::vector<float>& PhraseOfRound(int round) {
    static const std::vector<std::vector<float>> phrases = {
        Concat({Silence(0.3f), Speech("seven"), Silence(0.6f), Speech("yellow"), Silence(0.6f),
                Speech("umbrellas"), Silence(0.4f)}),
        Concat({Silence(0.2f), Speech("the lighthouse"), Silence(0.5f), Speech("keeper climbed"),
                Silence(0.5f), Speech("the stairs"), Silence(0.3f)}),
        Concat({Silence(0.3f), Speech("quiet rivers"), Silence(0.7f), Speech("run deep"), Silence(0.4f)}),
    };
    return phrases[size_t(round) % phrases.size()];
}

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        prefsDir = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", prefsDir.c_str(), 1);
        musicDir = testenv::FreshDir("music");
        setenv("XDG_MUSIC_DIR", musicDir.c_str(), 1);
        setenv("TALOMIR_DONATION_URL", "https://donate.invalid", 1);
        setenv("TALOMIR_DONATION_SECRET", outreachtest::kSecret.c_str(), 1);
        setenv("TALOMIR_STORE_URL", "https://store.example/talomir", 1);
        Prefs::Reset();
        testenv::SeedGuideSeen();
        // The sixth start: the donation panel comes after two or three games (the rate prompt, which
        // would move it on, is not due; R shows it).
        Prefs::SetInt("SystemCounter", 5);
        Prefs::SetInt("NextDonateShow", 6);
        Prefs::SetInt("NextRateShow", 100);
        Prefs::Reset();
        Input::Reset();
        Canvas::SetScreenSize({1080, 1920});
        Canvas::SetRenderBackend(nullptr);
        Text::SetBackend(nullptr);
        Permissions::SetMicrophone(std::nullopt);
        Microphone::SetFilePath("");
        mic = &HeadlessMicrophone::Install();
        AudioClock::Set(nullptr);
        Log::SetEchoToStderr(false);
        http = std::make_shared<FakeHttp>();
        http->respond = [](const HttpRequest& r) {
            return FakeHttp::ReplyWith(outreachtest::SignedReply(
                outreachtest::RequestJson(r),
                R"([{"type":0,"title":"Card","text":"1234 5678 9012 3456"},)"
                R"({"type":1,"title":"Site","text":"Open","url":"https://example.org/"}])",
                "1234 5678 9012 3456Open"));
        };
        Http::SetBackend(http);
    }
    void TearDown() override {
        rt.scene().Teardown();
        Http::SetBackend(nullptr);
        Microphone::EndAll();
        Permissions::SetMicrophone(std::nullopt);
        AudioClock::Set(nullptr);
        Input::Reset();
        Log::SetEchoToStderr(true);
        for (const char* v : {"TALOMIR_PREFS_DIR", "XDG_MUSIC_DIR", "TALOMIR_DONATION_URL",
                              "TALOMIR_DONATION_SECRET", "TALOMIR_STORE_URL"})
            unsetenv(v);
        Prefs::Reset();
    }

    void Build() {
        rt.Load([&](Scene& s) { game = GameScene::Build(s); });
        Globals::canvas = game.canvas;
        Input::Install(rt.scene());
        rt.Step();
    }
    // Runs frames until the condition holds, for at most `maxSeconds` of game time. The helper threads (the
    // original's processing, the scorer) work in real time while frames run as fast as they can: on a busy
    // machine a bound in frames alone would run out before they are done, so each frame first waits for
    // what they were given.
    bool RunUntil(const std::function<bool()>& condition, float maxSeconds = 30.f) {
        return rt.RunUntil(
            [&] {
                WaitForHelpers();
                return condition();
            },
            int(maxSeconds * 60.f) + 1);
    }
    void WaitForHelpers() const {
        game.recorder->WaitForProcessing();
        if (RoundScore::main) RoundScore::main->WaitForScoring();
    }
    // A key pressed and let go as a player does: down, a few frames, up.
    void Key(KeyCode key) {
        Input::QueueKeyDown(key);
        rt.Step(3);
        Input::QueueKeyUp(key);
        rt.Step(2);
    }
    // The key of a button, once the button can be pressed (a player waits for it to light up).
    void Press(KeyCode key) {
        ASSERT_TRUE(RunUntil([&] { return game.controller->ButtonForKey(key) != nullptr; }, 3.f))
            << "the button of key " << int(key) << " never came";
        Key(key);
    }
    // Nothing moving in the menu, nothing of the round on its way: the original processed and every score
    // delivered (a round's census must not depend on when the scorer's results come).
    bool Settled() const {
        return !game.menu->cor_ShowLabelsForStep.IsRunning() && !MenuButton::blockUpdate &&
               !game.recorder->processingOriginal() && !(RoundScore::main && RoundScore::main->scoring());
    }
    bool Shown(UI_LabelEasing* label) const { return label && !label->isHided && !label->inProcess; }
    bool Hidden(UI_LabelEasing* label) const { return !label || (label->isHided && !label->inProcess); }
    // Closes whatever outreach panel has come up, with Escape.
    void CloseOutreachPanels() {
        for (UI_LabelEasing* panel : {Donate::main->lab_DonateInfo, RateThisApp::main->lab_RateThisApp}) {
            if (panel->isHided) continue;
            ASSERT_TRUE(RunUntil([&] { return Shown(panel); }, 3.f));
            Key(KeyCode::Escape);
            ASSERT_TRUE(RunUntil([&] { return Hidden(panel); }, 3.f)) << panel->gameObject()->name;
            ++panelsClosed;
        }
    }
    // Space starts a recording, the samples come in, Space stops it.
    void RecordWithSpace(const std::vector<float>& samples) {
        Press(KeyCode::Space);
        ASSERT_TRUE(game.recorder->recFlag) << "Space did not start the recording";
        mic->Feed(kMic, samples);
        rt.StepSeconds(float(samples.size()) / kRate + 0.2f);
        Press(KeyCode::Space);
        ASSERT_FALSE(game.recorder->recFlag) << "Space did not stop the recording";
    }
    // Saves with S and then `which` in the save panel, checks the file that arrived and removes it (a long
    // soak must not fill the disk), and closes the panel that said so.
    void SaveAndCheck(KeyCode which) {
        const AudioClip& clip =
            which == KeyCode::O ? *game.recorder->round().original : *game.recorder->round().result;
        const fs::path before = MediaSaver::LastSavedPath();
        Press(KeyCode::S);
        ASSERT_TRUE(RunUntil([&] { return Shown(game.menu->label_Save.get()); }, 3.f))
            << "S opens the save panel";
        Press(which);
        ASSERT_TRUE(RunUntil([&] { return Shown(game.menu->label_Saved.get()); }, 3.f));
        const fs::path saved = MediaSaver::LastSavedPath();
        ASSERT_NE(saved, before) << "nothing was saved";
        ASSERT_EQ(saved.parent_path(), musicDir / "Talomir");
        EXPECT_EQ(fs::file_size(saved), size_t(SavWav::HEADER_SIZE) + size_t(clip.samples()) * 2);
        std::vector<float> back;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(saved.string(), kRate, back, error)) << error;
        EXPECT_EQ(int(back.size()), clip.samples());
        fs::remove(saved);
        Key(KeyCode::Escape);
        ASSERT_TRUE(RunUntil([&] { return Hidden(game.menu->label_Saved.get()); }, 3.f));
    }

    void PlayRound(int round) {
        Recorder* rec = game.recorder;
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 0; }, 5.f));
        RecordWithSpace(PhraseOfRound(round));
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 1; }, 10.f)) << "no slices";
        const int count = int(rec->round().pieces.size());
        ASSERT_GE(count, 1);
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(rec->round().piece, k);
            Press(KeyCode::Return);
            ASSERT_TRUE(rec->isPlayState) << "Enter plays the slice";
            ASSERT_TRUE(RunUntil([&] { return !rec->isPlayState && Settled(); }, 5.f));
            RecordWithSpace(Concat({Speech(k % 2 ? "ta" : "mo"), Silence(0.2f)}));
            if (HasFatalFailure()) return;
            ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().solved == k + 1; }, 5.f));
        }
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 2; }, 5.f));
        Press(KeyCode::Return);
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 3; }, 5.f))
            << "Enter puts together";
        ASSERT_TRUE(rec->round().result);
        Press(KeyCode::Return);
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 4 && !rec->isPlayState; }, 90.f))
            << "Enter plays the result";
        rt.StepSeconds(1.5f);
        Press(KeyCode::Return);
        ASSERT_TRUE(rec->isPlayState) << "Enter plays the original";
        ASSERT_TRUE(RunUntil([&] { return !rec->isPlayState; }, 70.f));

        SaveAndCheck(KeyCode::O);
        SaveAndCheck(KeyCode::S);

        Press(KeyCode::Backspace);
        Press(KeyCode::Backspace);
        ASSERT_TRUE(RunUntil([&] { return Settled() && rec->round().step == 0; }, 5.f)) << "no start-over";
        // The last animations of the round end, and the toast of the first Backspace.
        rt.StepSeconds(3.f);
        CloseOutreachPanels();
    }

    HeadlessRuntime rt{1.f / 60.f};
    GameScene game;
    HeadlessMicrophone* mic = nullptr;
    std::shared_ptr<FakeHttp> http;
    fs::path prefsDir, musicDir;
    int panelsClosed = 0;
};

}  // namespace

TEST_F(Soak, RoundAfterRoundLeavesNothingBehind) {
    const int rounds = RoundsToRun();
    std::ofstream rssFile;
    if (const char* path = std::getenv("TALOMIR_SOAK_RSS_FILE"); path && *path) rssFile.open(path);
    Build();
    ASSERT_TRUE(RunUntil(
        [&] { return game.recorder->isMicrophoneInitialized && Donate::main->isDonationInit; }, 5.f));
    // The rate prompt and the donation panel by their keys: their texts are drawn (and get their
    // textures) the first time they show, before the count starts.
    Key(KeyCode::R);
    CloseOutreachPanels();
    Key(KeyCode::M);
    CloseOutreachPanels();
    ASSERT_EQ(panelsClosed, 2);
    // The counter's score shows only for a piece it names that has a score, so which of its texts a
    // round draws (stars, "try again") depends on the round's scores: all of them drawn once here.
    {
        ScoreStars* stars = rt.scene().Find("Score")->GetComponent<ScoreStars>();
        ASSERT_TRUE(stars && stars->counterRow.root);
        GameObject* panel = stars->counterText->gameObject()->parent();
        const bool panelWasActive = panel->activeSelf();
        panel->SetActive(true);
        stars->counterRow.root->SetActive(true);
        for (const auto& star : stars->counterRow.stars) star->gameObject()->SetActive(true);
        stars->counterRow.tip->SetActive(true);
        rt.Step();
        stars->counterRow.root->SetActive(false);
        stars->counterRow.shown = -1;
        panel->SetActive(panelWasActive);
        rt.Step();
    }

    Census first;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        PlayRound(round);
        if (HasFatalFailure()) return;
        const Census now = Census::Of(rt.scene());
        EXPECT_EQ(now.tasks, 0u);
        // The first round makes what every later one reuses.
        if (round == 0) first = now;
        EXPECT_EQ(now.objects, first.objects);
        EXPECT_EQ(now.components, first.components);
        EXPECT_EQ(now.textures, first.textures);
        EXPECT_EQ(now.materials, first.materials);
        EXPECT_EQ(now.files, first.files);
        if (HasFailure()) return;
        if (rssFile) rssFile << round + 1 << ' ' << ResidentBytes() << '\n' << std::flush;
    }
    EXPECT_EQ(Globals::roundCounter, rounds);
    // The donation panel came once in the run (after the third game at the latest) and was closed.
    if (rounds >= 3) {
        EXPECT_TRUE(Donate::main->isShowed);
        EXPECT_EQ(panelsClosed, 3);
    }
    // Nothing was left in the album folder by the saves (no temporary file either).
    EXPECT_TRUE(fs::is_empty(musicDir / "Talomir"));
}
