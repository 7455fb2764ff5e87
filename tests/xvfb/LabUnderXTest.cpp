// The laboratory program in a real X window: F12, pressed through the X server (xdotool), saves a
// screenshot into the pictures folder and prints its path, beside the one a run of a fixed number of
// frames leaves at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

TEST(LabUnderX, F12SavesAScreenshotBesideTheLastFramesOne) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    ASSERT_EQ(testenv::Shell("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    const fs::path dir = testenv::FreshDir("lab-x");
    const fs::path lab = testenv::BinaryDir() / "talomir-lab";
    const fs::path tone = dir / "tone.wav", pictures = dir / "pictures", out = dir / "out.txt";
    ASSERT_EQ(testenv::Shell(Q(lab) + " tone --out " + Q(tone) + " >/dev/null"), 0);
    // The window is looked for by its title once it is there; the key goes to it through the X server's
    // input. 120 frames leave the key time to arrive on a busy machine: at rest a frame waits for input.
    // In a sanitizer build the leak check is off for the program: what SDL's X11 video and its D-Bus
    // connection keep to the exit is reported as leaks, and is neither the program's nor this test's.
    const std::string script =
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 XDG_PICTURES_DIR=" + Q(pictures) +
        " SDL_AUDIODRIVER=dummy " + Q(lab) + " vad " + Q(tone) +
        " --window --frames 120 > " + Q(out) + " & lab=$!; "
        "w=$(timeout 30 xdotool search --sync --name 'Talomir laboratory' | head -1); "
        "[ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" key F12; "
        "wait $lab";
    ASSERT_EQ(testenv::Shell(script), 0);

    std::ifstream printed(out);
    std::vector<std::string> paths;
    for (std::string line; std::getline(printed, line);)
        if (!line.empty()) paths.push_back(line);
    ASSERT_EQ(paths.size(), 2u) << "one path for F12 and one for the last frame";
    EXPECT_NE(paths[0], paths[1]);
    for (const std::string& path : paths) {
        EXPECT_EQ(fs::path(path).parent_path(), pictures) << path;
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

}  // namespace
