// Where the tool writes and what a failed write leaves: analyze --out writes only into a new, empty or
// round folder of its own; a run that cannot write all of its files (a full disk, a file size limit, a
// picture with no place, a standard output that takes nothing) exits 1 and leaves every file as it was.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <iterator>
#include <map>

#include "CliSupport.h"
#include "cli/OutputFile.h"
#include "storage/SavWav.h"
#include "support/TestEnv.h"

using clitest::Audio;
using clitest::Cli;
using clitest::Quote;
namespace fs = std::filesystem;

namespace {

// Every file below `dir` with its content: what "nothing changed" compares.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] =
            e.is_regular_file(ec) ? std::string(std::istreambuf_iterator<char>(in), {}) : "/";
    }
    return files;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A finished round of three words: analysis, a solve of every slice, the final solve and its picture.
fs::path FinishedRound(const fs::path& dir) {
    EXPECT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            Cli("solve " + Quote(dir) + " " + std::to_string(i) + " " + Quote(Audio("imitation"))).status, 0);
    EXPECT_EQ(Cli("assemble " + Quote(dir) + " --seed 1 --picture").status, 0);
    return dir;
}

// The 16-bit values of a mono WAV file, read back with libsndfile; empty when it is not one.
std::vector<int16_t> WavValues(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<int16_t> values(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_read_short(file, values.data(), sf_count_t(values.size()));
    sf_close(file);
    EXPECT_EQ(info.channels, 1) << path;
    EXPECT_EQ(info.samplerate, 22050) << path;
    values.resize(size_t(std::max<sf_count_t>(got, 0)));
    return values;
}

}  // namespace

// The WAV writers convert and write a long file in pieces: every value arrives once, in order (or in
// reverse for the reversed writer), whatever the length against the pieces' size, and the header counts
// them all.
TEST(CliOut, WavFilesHoldEveryValueOnceAndInOrderAtAnyLength) {
    const fs::path dir = testenv::FreshDir("wavpieces");
    // Around one piece of 256 KiB (the header's 44 bytes in the first), and several pieces and a part.
    const size_t kFirstPiece = ((size_t(256) << 10) - 44) / 2;
    for (const size_t length : {size_t(0), size_t(1), size_t(4097), kFirstPiece - 1, kFirstPiece,
                                kFirstPiece + 1, 3 * kFirstPiece + 12345}) {
        std::vector<float> samples(length);
        // Every value differs from its neighbours, with both signs and both clamped ends.
        for (size_t i = 0; i < length; ++i) samples[i] = float(int(i % 65537) - 32768) / 32000.f;
        std::vector<int16_t> expected(length);
        for (size_t i = 0; i < length; ++i) expected[i] = SavWav::ConvertSample(samples[i]);
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (reversed ? " values, reversed" : " values"));
            const fs::path path = dir / (std::to_string(length) + (reversed ? "-r.wav" : ".wav"));
            std::string error;
            ASSERT_TRUE(reversed ? cli::WriteReversedWavAtomically(path, samples, error)
                                 : cli::WriteWavAtomically(path, samples, error))
                << error;
            EXPECT_EQ(fs::file_size(path), 44 + 2 * length);
            std::vector<int16_t> want = expected;
            if (reversed) std::reverse(want.begin(), want.end());
            EXPECT_TRUE(WavValues(path) == want);
        }
    }
}

TEST(CliOut, AnalyzeWritesOnlyIntoANewOrEmptyFolderOrARoundOfItsOwn) {
    const fs::path dir = testenv::FreshDir("foreign");
    auto folder = [&](const std::string& name, const std::map<std::string, std::string>& files) {
        fs::create_directories(dir / name);
        for (const auto& [file, text] : files) WriteText(dir / name / file, text);
        return dir / name;
    };
    struct Case {
        fs::path dir;
        std::string says;
    };
    // Folders of files named like a round's but of no round: nothing of them is the tool's to replace.
    const Case refused[] = {
        {folder("slices", {{"slice_00.wav", "mine"}, {"solve_01.wav", "mine"}}), "no analysis.json"},
        {folder("picture", {{"round.png", "mine"}}), "no analysis.json"},
        {folder("original", {{"original.wav", "mine"}}), "no analysis.json"},
        {folder("notes", {{"notes.txt", "mine"}}), "no analysis.json"},
        {folder("foreign-analysis", {{"analysis.json", R"({"slices":"mine"})"}, {"slice_00.wav", "mine"}}),
         "its analysis.json is not one of the tool's"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.dir.filename().string());
        const auto before = Contents(c.dir);
        const auto run = Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(c.dir));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("holds files that are not a round of talomir-cli"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Contents(c.dir), before);
    }

    // Taken: a new folder, an empty one, one holding only a killed run's temporary, one of a run killed
    // while it put its round in place (the old analysis gone, its own still staged), and a round of the
    // tool's own (whose other files, the player's notes, stay).
    const fs::path round = FinishedRound(dir / "round");
    WriteText(round / "notes.txt", "mine");
    const fs::path accepted[] = {
        dir / "new" / "sub", folder("empty", {}),
        folder("temporary", {{".slice_00.wav.tmp-999999999", "partial"}}),
        folder("interrupted", {{"slice_00.wav", "old"}, {".analysis.json.tmp-999999999", "{}"}}), round};
    for (const fs::path& d : accepted) {
        SCOPED_TRACE(d.filename().string());
        const auto run = Cli("analyze " + Quote(Audio("speech")) + " --out " + Quote(d));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(d / "analysis.json"));
    }
    EXPECT_TRUE(fs::exists(round / "notes.txt"));
}

TEST(CliOut, AFailedWriteLeavesTheFolderAsItWas) {
    const fs::path dir = testenv::FreshDir("fullness");
    const fs::path round = FinishedRound(dir / "round");
    // A file size limit fails the write of the 40-s original (1.7 MB) while the slices still fit: the
    // files written before the failure must go again, and the old round stay whole.
    const clitest::RunIn limited{.shell = "ulimit -f 600", .stdoutTo = ""};
    struct Case {
        std::string name;
        fs::path out;
        fs::path watched;
    };
    const Case cases[] = {
        {"over a finished round", round, round},
        {"into a new folder", dir / "new" / "sub", dir / "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Contents(c.watched);
        const auto run =
            Cli("analyze " + Quote(Audio("reading")) + " --out " + Quote(c.out) + " --picture", limited);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Contents(c.watched), before);
    }
    // The same run without the limit replaces the round: its files hold the new round, and nothing of
    // the old one stays behind under a hidden name.
    ASSERT_EQ(Cli("analyze " + Quote(Audio("reading")) + " --out " + Quote(round)).status, 0);
    EXPECT_FALSE(fs::exists(round / "solve_00.wav"));
    for (const auto& e : fs::directory_iterator(round))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    const auto analysis = nlohmann::json::parse(std::ifstream(round / "analysis.json"));
    EXPECT_EQ(clitest::SoxSamples(round / "original.wav"), analysis["originalSamples"].get<long>());
    EXPECT_EQ(clitest::SoxSamples(round / "slice_00.wav"), analysis["slices"][0]["samples"].get<long>());
}

TEST(CliOut, AStandardOutputThatTakesNothingFailsTheRunWithNothingWritten) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const fs::path dir = testenv::FreshDir("devfull");
    const fs::path round = FinishedRound(dir / "round");
    const clitest::RunIn full{.shell = "", .stdoutTo = "/dev/full"};
    const std::string three = Quote(Audio("three"));
    struct Case {
        std::string args;
        fs::path untouched;  // must not exist afterwards, or keep its content
    };
    const Case cases[] = {
        {"analyze --json " + three, {}},
        {"analyze " + three, {}},
        {"analyze --json " + three + " --out " + Quote(dir / "new"), dir / "new"},
        {"analyze " + three + " --out " + Quote(round), round},
        {"score --json " + Quote(round), {}},
        {"assemble " + Quote(round) + " --seed 2 --out " + Quote(dir / "other.wav"), dir / "other.wav"},
        {"assemble " + Quote(round) + " --seed 2 --picture", round},
        {"--help", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = Contents(c.untouched);
        const auto run = Cli(c.args, full);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write the standard output: No space left on device"),
                  std::string::npos)
            << run.err;
        if (!c.untouched.empty()) {
            EXPECT_EQ(Contents(c.untouched), before);
        }
    }
}

TEST(CliOut, APictureWithNoPlaceIsRefusedBeforeAnyWork) {
    const fs::path dir = testenv::FreshDir("pictureplace");
    const fs::path round = FinishedRound(dir / "round");
    WriteText(dir / "afile", "x");
    fs::create_directories(dir / "folder.png");
    const std::string three = Quote(Audio("three"));
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"assemble " + Quote(round) + " --out " + Quote(dir / "f.wav") + " --picture " +
             Quote(dir / "no" / "p.png"),
         "no folder"},
        {"assemble " + Quote(round) + " --picture " + Quote(dir / "afile" / "p.png"), "no folder"},
        {"assemble " + Quote(round) + " --picture " + Quote(dir / "folder.png"), "names a folder"},
        {"analyze " + three + " --out " + Quote(dir / "new") + " --picture " + Quote(dir / "no" / "p.png"),
         "no folder"},
        {"analyze " + three + " --out " + Quote(round) + " --picture " + Quote(dir / "folder.png"),
         "names a folder"},
        {"score " + Quote(round) + " --picture " + Quote(dir / "no" / "p.png"), "no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = Contents(dir);
        const auto run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Contents(dir), before);
    }
    // A picture in the folder analyze is about to make is fine.
    EXPECT_EQ(Cli("analyze " + three + " --out " + Quote(dir / "made") + " --picture " +
                  Quote(dir / "made" / "p.png"))
                  .status,
              0);
    EXPECT_TRUE(fs::exists(dir / "made" / "p.png"));
}
