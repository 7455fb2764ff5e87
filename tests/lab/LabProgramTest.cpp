// The laboratory program as a user runs it: its help lists the components, and the headless ones write
// their files where they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestEnv.h"

namespace {

// Runs the program with stdout and stderr gathered in one file and returns that text. `status` is
// written unconditionally and must not be null. The arguments reach the shell as they are, so
// callers quote their own paths. A run that hangs is ended after 60 s, and killed 5 s later if it
// ignores that.
std::string RunLab(const std::string& arguments, int* status) {
    const auto out = testenv::FreshDir("lab") / "stdout.txt";
    *status = testenv::Shell("timeout -k 5 60 '" + (testenv::BinaryDir() / "talomir-lab").string() + "' " +
                             arguments + " > '" + out.string() + "' 2>&1");
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LabProgram, HelpListsEveryComponent) {
    int status = -1;
    const std::string help = RunLab("--help", &status);
    EXPECT_EQ(status, 0);
    for (const char* name :
         {"vad", "fft", "otsu", "segments", "tone", "highpass", "filter", "compute", "blur", "capture"})
        EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name << " in:\n" << help;
}

TEST(LabProgram, HeadlessComponentsWriteTheirFilesAndRefuseBadInput) {
    // Kept apart from the "lab" folder RunLab asks for on every run, because tone.wav is needed by
    // several later runs.
    const auto dir = testenv::FreshDir("lab-out");
    int status = -1;
    const auto tone = dir / "tone.wav";
    EXPECT_NE(RunLab("tone --out '" + tone.string() + "'", &status).find(tone.string()), std::string::npos);
    EXPECT_EQ(status, 0);
    // 44-byte header and one second of 16-bit mono samples.
    EXPECT_EQ(std::filesystem::file_size(tone), 44u + 2u * 22050u);

    // The tone is equally loud throughout, so no window falls under the energy limit and the one
    // segment closes at the clip's end, sample 22050.
    const std::string segments = RunLab("segments '" + tone.string() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(segments.find("Speech segment: (0, 22050)"), std::string::npos) << segments;

    const auto otsu = dir / "otsu.png";
    EXPECT_NE(RunLab("otsu --out '" + otsu.string() + "'", &status).find("threshold "), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(otsu));

    // The file holds one second of sound, too little to reach block 99.
    RunLab("fft '" + tone.string() + "' --block 99", &status);
    EXPECT_EQ(status, 1) << "a block past the end";
    RunLab("segments '" + (dir / "missing.wav").string() + "'", &status);
    EXPECT_NE(status, 0);
    RunLab("nonsense", &status);
    EXPECT_NE(status, 0);
}
