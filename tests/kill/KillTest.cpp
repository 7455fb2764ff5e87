// Hard kills while files are written: the tool's `analyze --out` and `assemble`, a writer of the
// preferences store, and the game itself (its scene on the headless runtime, saving the round's exports
// and its settings in a loop), each killed (SIGKILL) at a random moment of its run, in turn. After every
// kill each file under its final name must be whole and readable, and the next run must start and end
// cleanly and remove the temporary files the kill left (they are counted).
//
// The number of kills: TALOMIR_KILLS (10 by default; scripts/kill-test.sh runs 100). TALOMIR_KILL_SEED
// repeats a run's moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioFile.h"
#include "support/TestEnv.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A kill leaves temporaries: the tool's hidden ".tmp-" files and the store's "prefs.json.tmp-…".
bool IsTemporary(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with('.') || name.find(".tmp-") != std::string::npos;
}

// Starts a program with its output thrown away; returns its process id.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs a program to its end; its exit status (-1 when it did not exit by itself).
int RunToEnd(const std::vector<std::string>& args) {
    const pid_t pid = Start(args);
    if (pid < 0) return -1;
    const int status = Wait(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One writer the test kills: what it runs, the folders it writes, and how long a whole run takes.
struct Writer {
    std::string name;
    std::vector<std::string> args;
    // The run after a kill, which must end with status 0.
    std::vector<std::string> nextRun;
    std::vector<fs::path> folders;
    // Added to a whole run's length for the window of the kill moments (a writer that never ends by
    // itself: a few of its writes past the whole run).
    double extraSeconds = 0;
    double seconds = 0;
    int kills = 0, hits = 0;
    // The temporary files the kills left, by folder.
    std::vector<size_t> temporaries;
};

// Every file under its final name in the folder is whole: WAV images with a consistent header and
// readable samples, JSON files that parse. Adds the temporaries found to `temporaries`.
void ExpectWholeFiles(const fs::path& folder, size_t& temporaries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (IsTemporary(path)) {
            ++temporaries;
            continue;
        }
        SCOPED_TRACE(path.string());
        const std::string ext = path.extension().string();
        const std::string bytes = ReadAll(path);
        if (ext == ".wav") {
            ASSERT_GE(bytes.size(), 44u);
            EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
            EXPECT_EQ(bytes.compare(8, 4, "WAVE"), 0);
            EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
            EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
            EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
            std::vector<float> samples;
            std::string error;
            EXPECT_TRUE(ReadAudioFileMono(path.string(), 22050, samples, error)) << error;
            EXPECT_EQ(samples.size() * 2, bytes.size() - 44);
        } else if (ext == ".json") {
            const auto json = nlohmann::json::parse(bytes, nullptr, false);
            EXPECT_FALSE(json.is_discarded()) << "does not parse";
            EXPECT_TRUE(json.is_object());
        } else {
            // A store moved aside as corrupt ("prefs.json.bad-1") means a kill left a broken file.
            ADD_FAILURE() << "unexpected file";
        }
    }
}

fs::path Speech(const fs::path& folder, const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    EXPECT_EQ(testenv::Shell("espeak-ng -s 150 -w '" + path.string() + "' '" + text + "' >/dev/null 2>&1"),
              0);
    return path;
}

}  // namespace

TEST(KillTest, FilesUnderTheirNamesAreWholeAfterEveryKillAndTheNextRunIsClean) {
    const int kills = std::max(1, EnvInt("TALOMIR_KILLS", 10));
    const unsigned seed = unsigned(EnvInt("TALOMIR_KILL_SEED", int(std::random_device{}() & 0x7fffffff)));
    std::mt19937 random(seed);
    std::cout << "kill test: " << kills << " kills, seed " << seed << std::endl;

    const std::string cli = TALOMIR_CLI_FILE;
    const fs::path work = testenv::FreshDir("kill");
    // Half a minute of speech, so that a run of the tool lasts long enough to be hit while it writes.
    std::string text;
    for (int k = 0; k < 4; ++k)
        text +=
            "The old lighthouse keeper climbed the winding stairs every evening at dusk, and lit the lamp. ";
    const fs::path phrase = Speech(work, "phrase.wav", text);
    const fs::path imitation = Speech(work, "imitation.wav", "ta mo ta mo ta mo");

    // A round folder with every slice solved, for the assembly.
    const fs::path round = work / "assemble";
    ASSERT_EQ(RunToEnd({cli, "analyze", phrase.string(), "--out", round.string()}), 0);
    const auto analysis = nlohmann::json::parse(ReadAll(round / "analysis.json"));
    const int slices = int(analysis.at("slices").size());
    ASSERT_GT(slices, 3);
    for (int k = 0; k < slices; ++k)
        ASSERT_EQ(RunToEnd({cli, "solve", round.string(), std::to_string(k), imitation.string()}), 0);

    const fs::path analyzed = work / "analyze";
    const fs::path prefs = work / "prefs";
    fs::create_directories(analyzed);
    fs::create_directories(prefs);
    // The game: a short phrase of a few slices, the exports into game/music/Talomir, the settings into
    // game/prefs.
    const fs::path game = work / "game";
    const fs::path shortPhrase = Speech(work, "short.wav", "the lighthouse keeper climbed the stairs");
    const std::vector<std::string> gameArgs = {KILL_GAME_SAVER, game.string(), shortPhrase.string(),
                                               imitation.string()};
    std::vector<std::string> gameOnce = gameArgs;
    gameOnce.push_back("once");
    auto writer = [](std::string name, std::vector<std::string> args, std::vector<std::string> nextRun,
                     std::vector<fs::path> folders, double extraSeconds) {
        Writer w;
        w.name = std::move(name);
        w.args = std::move(args);
        w.nextRun = nextRun.empty() ? w.args : std::move(nextRun);
        w.folders = std::move(folders);
        w.extraSeconds = extraSeconds;
        return w;
    };
    std::vector<Writer> writers = {
        writer("analyze", {cli, "analyze", phrase.string(), "--out", analyzed.string()}, {}, {analyzed}, 0),
        writer("assemble", {cli, "assemble", round.string(), "--seed", "1"}, {}, {round}, 0),
        writer("prefs", {KILL_PREFS_WRITER, prefs.string()}, {KILL_PREFS_WRITER, prefs.string(), "once"},
               {prefs}, 0.03),
        // Its window reaches well into the loop of saves after the round.
        writer("game", gameArgs, gameOnce, {game / "music" / "Talomir", game / "prefs"}, 0.3),
    };
    for (Writer& w : writers) {
        // A whole run's length sets the window of the kill moments.
        const auto begin = Clock::now();
        ASSERT_EQ(RunToEnd(w.nextRun), 0) << w.name;
        w.seconds = std::chrono::duration<double>(Clock::now() - begin).count() + w.extraSeconds;
        for (const fs::path& folder : w.folders) ASSERT_TRUE(fs::is_directory(folder)) << folder;
    }

    for (int k = 0; k < kills; ++k) {
        Writer& w = writers[size_t(k) % writers.size()];
        SCOPED_TRACE(w.name + ", kill " + std::to_string(k + 1));
        std::uniform_real_distribution<double> moment(0.0, w.seconds * 1.2);
        const pid_t pid = Start(w.args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        kill(pid, SIGKILL);
        const int status = Wait(pid);
        ++w.kills;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++w.hits;

        w.temporaries.resize(w.folders.size());
        for (size_t f = 0; f < w.folders.size(); ++f) ExpectWholeFiles(w.folders[f], w.temporaries[f]);
        EXPECT_EQ(RunToEnd(w.nextRun), 0) << "the next run";
        // The next run removes what the killed one left.
        size_t afterNextRun = 0;
        for (const fs::path& folder : w.folders) ExpectWholeFiles(folder, afterNextRun);
        EXPECT_EQ(afterNextRun, 0u) << "temporary files after the next run";
        if (HasFailure()) break;
    }
    int hitWhileRunning = 0;
    size_t temporaries = 0;
    for (const Writer& w : writers) {
        hitWhileRunning += w.hits;
        std::string left;
        for (size_t f = 0; f < w.temporaries.size(); ++f) {
            temporaries += w.temporaries[f];
            left += (f ? ", " : "") + std::to_string(w.temporaries[f]) + " in " +
                    w.folders[f].filename().string();
        }
        std::cout << "kill test: " << w.name << ": " << w.hits << " of " << w.kills
                  << " kills hit it running; "
                  << "temporary files left: " << (left.empty() ? "0" : left) << " (window "
                  << int(w.seconds * 1200) << " ms)" << std::endl;
    }
    std::cout << "kill test: " << hitWhileRunning << " of " << kills << " kills hit a running writer; "
              << temporaries << " temporary files left by the kills, none after the next runs" << std::endl;
    // Most moments fall inside a run (a run can end before a late moment).
    EXPECT_GT(hitWhileRunning, 0);
}
