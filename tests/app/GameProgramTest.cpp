// The built game run as a process: its command line, the message without a display, and short runs under
// SDL's offscreen display with the configuration folder of --config-dir.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "support/GuideSeen.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the game with the arguments and environment changes (a null value unsets), under `timeout`.
GameRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::optional<std::string>>& env = {}) {
    const fs::path dir = testenv::FreshDir("game");
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : env)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        // Leak checking of the GL drivers belongs to the render tests, not to the game's exit status.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        const std::string game = program.string();
        std::vector<const char*> argv = {"timeout", "-k", "5", "60", game.c_str()};
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        execvp("timeout", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    GameRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = Slurp(dir / "out");
    run.err = Slurp(dir / "err");
    return run;
}

GameRun Game(const std::vector<std::string>& args,
             const std::map<std::string, std::optional<std::string>>& env = {}) {
    return RunProgram(testenv::BinaryDir() / "talomir", args, env);
}

// The offscreen display and silent audio: a real window system is not needed.
std::map<std::string, std::optional<std::string>> Offscreen() {
    return {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
}

}  // namespace

TEST(GameProgram, BadCommandLinesPrintTheUsageAndExitWithStatusOne) {
    const fs::path dir = testenv::FreshDir("badargs");
    std::ofstream(dir / "text.wav") << "not audio";
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "5x"}, "--frames needs a whole number"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--mic-file", (dir / "missing.wav").string()}, "--mic-file: no such file"},
        {{"--original", (dir / "text.wav").string()}, "--original: not an audio file"},
        {{"--lang", "de"}, "--lang takes en or ru"},
    };
    for (const auto& c : cases) {
        const GameRun run = Game(c.args, Offscreen());
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_NE(run.err.find(std::string("talomir: ") + c.error), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage: talomir"), std::string::npos) << c.error;
        EXPECT_EQ(run.out, "") << c.error;
    }
}

TEST(GameProgram, HelpAndVersionPrintAndExitWithoutADisplay) {
    const std::map<std::string, std::optional<std::string>> noDisplay = {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}};
    const GameRun help = Game({"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--mic-file", "--original", "--lang", "--config-dir", "--window", "--frames",
                               "--version", "--help"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;

    const GameRun version = Game({"--version"}, noDisplay);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("talomir " TALOMIR_VERSION " (SDL ", 0), 0u) << version.out;
}

// No window system at all (SDL would fall back to its offscreen driver, which shows nothing), or one asked
// for that is not there.
TEST(GameProgram, WithoutADisplayItSaysSoAndExitsWithStatusOne) {
    const std::optional<std::string> drivers[] = {std::nullopt, "x11"};
    for (const auto& driver : drivers) {
        const GameRun run =
            Game({"--frames", "1"},
                 {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", driver}});
        EXPECT_EQ(run.status, 1) << driver.value_or("no driver set");
        EXPECT_NE(run.err.find("talomir: no display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << run.err;
    }
}

// The preferences of a run go to --config-dir, else TALOMIR_PREFS_DIR, else the XDG folder; the run
// counter shows which folder the game read.
TEST(GameProgram, ARunKeepsItsPreferencesInTheChosenConfigurationFolder) {
    const fs::path root = testenv::FreshDir("config");
    const fs::path option = root / "option", env = root / "env", xdg = root / "xdg";
    struct Case {
        bool withOption, withEnv;
        fs::path folder;
    } cases[] = {
        {true, true, option},
        {false, true, env},
        {false, false, xdg / "talomir"},
        {true, false, option},  // a second run in the same folder
    };
    for (const auto& c : cases) {
        auto vars = Offscreen();
        vars["XDG_CONFIG_HOME"] = xdg.string();
        vars["TALOMIR_PREFS_DIR"] = c.withEnv ? std::optional<std::string>(env.string()) : std::nullopt;
        std::vector<std::string> args = {"--frames", "2", "--window", "320x480", "--lang", "ru"};
        if (c.withOption) args.insert(args.end(), {"--config-dir", option.string()});
        const GameRun run = Game(args, vars);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_regular_file(c.folder / "prefs.json")) << c.folder;
    }
    auto counter = [](const fs::path& folder) {
        return nlohmann::json::parse(Slurp(folder / "prefs.json")).value("SystemCounter", 0);
    };
    EXPECT_EQ(counter(option), 2);
    EXPECT_EQ(counter(env), 1);
    EXPECT_EQ(counter(xdg / "talomir"), 1);
}

// Under a file-size limit (ulimit -f, which holds for root too) a write past it would end the game with
// SIGXFSZ: the game ignores the signal, the writes fail, it says why and runs on. Its output goes through a
// pipe, which the limit does not cover.
TEST(GameProgram, AFileSizeLimitFailsTheWritesWithoutEndingTheGame) {
    const fs::path cfg = testenv::FreshDir("limited") / "cfg";
    testenv::SeedGuideSeen(cfg);
    const std::string seeded = Slurp(cfg / "prefs.json");
    const std::string game = (testenv::BinaryDir() / "talomir").string();
    const GameRun run = RunProgram("/bin/bash",
                                   {"-c",
                                    "set -o pipefail; (ulimit -f 0 && exec \"$0\" --frames 30 --window "
                                    "320x480 --config-dir \"$1\") 2>&1 | cat >&2",
                                    game, cfg.string()},
                                   Offscreen());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Prefs: cannot write"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Notice shown: Settings will not be kept"), std::string::npos) << run.err;
    // No write got through: the store is as it was before the run, not cut short.
    EXPECT_EQ(Slurp(cfg / "prefs.json"), seeded);
}

// --mic-file: the run records from the file, and the stored microphone choice stays as it was.
TEST(GameProgram, MicFileIsTheRunsMicrophoneAndLeavesTheStoredChoice) {
    const fs::path dir = testenv::FreshDir("micfile");
    const fs::path wav = dir / "tone.wav";
    ASSERT_EQ(testenv::Shell("sox -n -r 22050 -c 1 -b 16 '" + wav.string() + "' synth 0.3 sine 440"), 0);
    fs::create_directories(dir / "cfg");
    std::ofstream(dir / "cfg" / "prefs.json")
        << R"({"SystemCounter": 4, "Settings_MicDevice": 3, "Guide_Seen": 1})";
    const GameRun run = Game(
        {"--frames", "2", "--config-dir", (dir / "cfg").string(), "--mic-file", wav.string()}, Offscreen());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto prefs = nlohmann::json::parse(Slurp(dir / "cfg" / "prefs.json"));
    EXPECT_EQ(prefs.value("Settings_MicDevice", -1), 3);
    EXPECT_EQ(prefs.value("SystemCounter", 0), 5);
}

// cmake --install into a fresh prefix: the programs, the assets, the desktop entry and the icon in their
// usual places, and the installed game takes the installed assets.
TEST(GameProgram, InstallsIntoAPrefixAndTheInstalledGameFindsItsAssets) {
    const fs::path prefix = testenv::FreshDir("prefix");
    ASSERT_EQ(testenv::Shell("'" TALOMIR_CMAKE_COMMAND "' --install '" + testenv::BinaryDir().string() +
                             "' --prefix '" + prefix.string() + "' >'" + (prefix / "install.log").string() +
                             "' 2>&1"),
              0)
        << Slurp(prefix / "install.log");
    for (const char* file : {"bin/talomir", "bin/talomir-cli", "share/applications/talomir.desktop",
                             "share/icons/hicolor/scalable/apps/talomir.svg"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    // Every shader of the source tree is there.
    const fs::path shaders = testenv::SourceDir() / "assets" / "shaders";
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(shaders)) {
        ++count;
        EXPECT_TRUE(fs::is_regular_file(prefix / "share/talomir/assets/shaders" / entry.path().filename()))
            << entry.path().filename();
    }
    EXPECT_GT(count, 0u);
    const std::string desktop = Slurp(prefix / "share/applications/talomir.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=talomir\n", "\nIcon=talomir\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;

    const GameRun version = RunProgram(prefix / "bin/talomir", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("talomir " TALOMIR_VERSION, 0), 0u) << version.out;
    EXPECT_EQ(RunProgram(prefix / "bin/talomir-cli", {"--help"}).status, 0);

    auto vars = Offscreen();
    vars["TALOMIR_ASSETS_DIR"] = std::nullopt;
    vars["TALOMIR_PREFS_DIR"] = (prefix / "prefs").string();
    const GameRun run = RunProgram(prefix / "bin/talomir", {"--frames", "1"}, vars);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Assets: " + (prefix / "share/talomir/assets").string() + "\n"), std::string::npos)
        << run.err;
}

// Quitting while the donation address is still being looked up: curl's resolver runs on a thread of its
// own, which the game must not wait for at exit. A name server that never answers is set up in a mount
// and network namespace of the test's own (needs root, or skips), whose look-up takes 30 + 60 s before it
// gives up: longer than the 60 s after which `timeout` ends the game, so a game that waited for it would
// not end by itself.
TEST(GameProgram, QuittingWhileTheDonationAddressIsStillLookedUpDoesNotWaitForTheLookUp) {
    if (testenv::Shell("unshare -mn ip link set lo up >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount and network namespaces here";
    const fs::path dir = testenv::FreshDir("dns");
    testenv::SeedGuideSeen(dir / "cfg");
    std::ofstream(dir / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
    std::ofstream(dir / "silent.py") << "import socket\n"
                                        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                        "s.bind(('127.0.0.1', 53))\n"
                                        "open('" +
                                            (dir / "ready").string() +
                                            "', 'w').close()\n"
                                            "while True:\n    s.recvfrom(4096)\n";
    const std::string game = (testenv::BinaryDir() / "talomir").string();
    std::ofstream(dir / "run.sh")
        << "set -e\nip link set lo up\nmount --bind '" << (dir / "resolv.conf").string()
        << "' /etc/resolv.conf\n"
        << "python3 '" << (dir / "silent.py").string() << "' & server=$!\n"
        << "while [ ! -e '" << (dir / "ready").string() << "' ]; do sleep 0.05; done\n"
        << "start=$(date +%s%N)\nset +e\n"
        << "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
        << "TALOMIR_DONATION_URL=https://donate.example.org TALOMIR_DONATION_SECRET=x "
        << "timeout -k 5 60 '" << game << "' --frames 30 --config-dir '" << (dir / "cfg").string() << "' >'"
        << (dir / "game.log").string() << "' 2>&1\n"
        << "status=$?\nend=$(date +%s%N)\nkill $server\n"
        << "echo \"$status $(( (end - start) / 1000000 ))\" >'" << (dir / "result").string() << "'\n";
    ASSERT_EQ(testenv::Shell("unshare -mn sh '" + (dir / "run.sh").string() + "' >'" +
                             (dir / "run.log").string() + "' 2>&1"),
              0)
        << Slurp(dir / "run.log");
    std::istringstream result(Slurp(dir / "result"));
    int status = -1;
    long ms = 0;
    result >> status >> ms;
    const double seconds = double(ms) / 1000.0;
    // The game quits by itself after its 30 frames, however long a busy machine takes for them.
    EXPECT_EQ(status, 0) << "the game waited for the look-up (" << seconds << " s)\n"
                         << Slurp(dir / "game.log");
    std::printf("quit while the look-up hangs: %.2f s\n", seconds);
}
