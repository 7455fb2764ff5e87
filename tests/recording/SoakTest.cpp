// Round after round on the headless runtime: an original of speech, every slice imitated, the result
// joined and played, the original played, both saved into the music folder (Recorder::SaveSound), start
// over. After each round nothing may have grown: frame tasks, scene objects and components, textures,
// materials, open files. Leaks of memory are LeakSanitizer's to find (the sanitizer build runs this too).
//
// The number of rounds: TALOMIR_SOAK_ROUNDS (20 by default; scripts/soak.sh runs 500). With
// TALOMIR_SOAK_RSS_FILE set, the resident memory after each round is written there ("round bytes").
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/MediaSaver.h"
#include "recording/RecorderScene.h"
#include "storage/SavWav.h"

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

class Soak : public RecorderScene {
  protected:
    void SetUp() override {
        RecorderScene::SetUp();
        musicDir = testenv::FreshDir("music");
        setenv("XDG_MUSIC_DIR", musicDir.c_str(), 1);
    }
    void TearDown() override {
        RecorderScene::TearDown();
        unsetenv("XDG_MUSIC_DIR");
    }

    // Saves the original or the result as the save panel does and checks the file that arrived; removes
    // it after, so that a long soak does not fill the disk.
    void SaveAndCheck(bool isOriginal) {
        const AudioClip& clip = isOriginal ? *recorder->clip_Original : *recorder->clipSolve();
        const fs::path before = MediaSaver::LastSavedPath();
        recorder->SaveSound(isOriginal);
        const fs::path saved = MediaSaver::LastSavedPath();
        ASSERT_NE(saved, before) << "nothing was saved";
        ASSERT_EQ(saved.parent_path(), musicDir / "Talomir");
        EXPECT_EQ(fs::file_size(saved), size_t(SavWav::HEADER_SIZE) + size_t(clip.samples()) * 2);
        std::vector<float> back;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(saved.string(), kRate, back, error)) << error;
        EXPECT_EQ(int(back.size()), clip.samples());
        fs::remove(saved);
    }

    void PlayRound(int round) {
        RecordOriginalOf(PhraseOfRound(round));
        ASSERT_FALSE(recorder->list_trimInfo.empty());
        SettleMenu();
        ASSERT_EQ(recorder->stepNum, 1);
        const int count = int(recorder->list_trimInfo.size());
        for (int k = 0; k < count; ++k) {
            recorder->PlayCurrentSegment();
            ASSERT_TRUE(RunUntil([&] { return !recorder->isPlayState; }, 5.f));
            ASSERT_TRUE(RunUntil([&] { return menu->mBtn_Step1_RecordSolveSegment->interactable; }, 3.f));
            RecordSolveOf(Concat({Speech(k % 2 ? "ta" : "mo"), Silence(0.2f)}));
            ASSERT_EQ(recorder->currentSegmentID, k + 1);
            SettleMenu();
        }
        ASSERT_EQ(recorder->stepNum, 2);
        StepSeconds(1.f);

        recorder->ShowFinalSolve();
        ASSERT_TRUE(recorder->clipSolve());
        SettleMenu();
        ASSERT_EQ(recorder->stepNum, 3);
        recorder->PlaySolve();
        ASSERT_TRUE(RunUntil([&] { return recorder->stepNum == 4; }, 90.f));
        recorder->PlayOriginal();
        ASSERT_TRUE(RunUntil([&] { return !recorder->isPlayState; }, 30.f));

        SaveAndCheck(true);
        SaveAndCheck(false);

        menu->StartOver();
        SettleMenu();
        ASSERT_EQ(recorder->stepNum, 0);
        // The last animations of the round end.
        StepSeconds(3.f);
    }

    fs::path musicDir;
};

}  // namespace

TEST_F(Soak, RoundAfterRoundLeavesNothingBehind) {
    const int rounds = RoundsToRun();
    std::ofstream rssFile;
    if (const char* path = std::getenv("TALOMIR_SOAK_RSS_FILE"); path && *path) rssFile.open(path);
    Build();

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
    // Nothing was left in the album folder by the saves (no temporary file either).
    EXPECT_TRUE(fs::is_empty(musicDir / "Talomir"));
}
