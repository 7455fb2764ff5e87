// talomir-cli score: the scores of a round folder's solves, as text and as JSON, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "CliSupport.h"
#include "support/TestEnv.h"

using clitest::Audio;
using clitest::Cli;
using clitest::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The three-word phrase analysed into `dir`, with solves of slice 0 (the slice itself, as a near-perfect
// imitation: the solve's processing trims and fades it) and of the last slice (another word); the slice
// between has none.
fs::path RoundWithTwoSolves() {
    const fs::path dir = testenv::FreshDir("round") / "r";
    // These checks are EXPECT because gtest's ASSERT macros return without a value and so can't be
    // used in a function that returns one. A failed command is reported, but the folder is still
    // returned and the calling test goes on.
    EXPECT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    EXPECT_EQ(Cli("solve " + Quote(dir) + " 0 " + Quote(dir / "slice_00.wav")).status, 0);
    EXPECT_EQ(Cli("solve " + Quote(dir) + " 2 " + Quote(Audio("imitation"))).status, 0);
    return dir;
}

Json ScoreJson(const fs::path& dir) {
    const auto run = Cli("score --json " + Quote(dir));
    EXPECT_EQ(run.status, 0) << run.err;
    // The last argument turns exceptions off: malformed output gives a discarded value, which
    // fails the next check and shows the output, instead of throwing.
    Json j = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << run.out;
    return j;
}

// The lengths serve only as weights, so their unit cancels out: scores of 90 and 60 on slices with
// lengths 2 to 1 total (90 * 2 + 60 * 1) / 3 = 80.
long Frames(const fs::path& wav) {
    return clitest::SoxSamples(wav);
}

TEST(CliScore, ListsEachSolvedSliceAndTheDurationWeightedTotal) {
    const fs::path dir = RoundWithTwoSolves();
    // The indexes and counts used below hold only if the analysis made slices 0, 1 and 2 and no
    // more, so anything else stops the test here.
    ASSERT_TRUE(fs::exists(dir / "slice_02.wav"));
    ASSERT_FALSE(fs::exists(dir / "slice_03.wav"));
    const Json j = ScoreJson(dir);
    // Counting the keys catches an extra one: here `slices` and `total`, in each entry `index`,
    // `score` and `stars`.
    ASSERT_EQ(j.size(), 2u);
    ASSERT_EQ(j["slices"].size(), 2u);
    for (const Json& s : j["slices"]) {
        EXPECT_EQ(s.size(), 3u) << s;
        EXPECT_GE(s["score"].get<double>(), 0);
        EXPECT_LE(s["score"].get<double>(), 100);
        EXPECT_GE(s["stars"].get<int>(), 0);
        EXPECT_LE(s["stars"].get<int>(), 3);
    }
    EXPECT_EQ(j["slices"][0]["index"], 0);
    EXPECT_GT(j["slices"][0]["score"].get<double>(), 90.0);
    EXPECT_EQ(j["slices"][0]["stars"], 3);
    // The position in the array isn't the slice number: slice 1 has no solve and so no entry,
    // which makes slice 2 the second one.
    EXPECT_EQ(j["slices"][1]["index"], 2);
    EXPECT_LT(j["slices"][1]["score"].get<double>(), 100.0);

    // The total leaves slice 1 out and weighs the others by their slices' lengths.
    const double w0 = double(Frames(dir / "slice_00.wav")), w2 = double(Frames(dir / "slice_02.wav"));
    const double expected =
        (j["slices"][0]["score"].get<double>() * w0 + j["slices"][1]["score"].get<double>() * w2) / (w0 + w2);
    EXPECT_NEAR(j["total"]["score"].get<double>(), expected, 0.11);
    EXPECT_EQ(j["total"].size(), 2u);

    const auto text = Cli("score " + Quote(dir));
    ASSERT_EQ(text.status, 0) << text.err;
    // With start position 0, rfind can match only at the very beginning, so this is a starts-with
    // test.
    EXPECT_EQ(text.out.rfind("slice  0: ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find(", 3 stars\n"), std::string::npos) << text.out;
    // Unlike the JSON, the text keeps a line for the slice without a solve.
    EXPECT_NE(text.out.find("slice  1: no solve"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(2 of 3 slices solved)"), std::string::npos) << text.out;
}

TEST(CliScore, ReadsSliceAndSolveNamesOfThreeDigitsAsOfTwo) {
    const fs::path dir = RoundWithTwoSolves();
    const Json two = ScoreJson(dir);
    for (const char* stem : {"slice", "solve"})
        for (int i = 0; i < 3; ++i) {
            const std::string index = std::to_string(i);
            const fs::path from = dir / (std::string(stem) + "_0" + index + ".wav");
            // For example, slice_02.wav becomes slice_002.wav. The round has no solve_01.wav, and
            // renaming a missing file would throw, hence the check.
            if (fs::exists(from)) fs::rename(from, dir / (std::string(stem) + "_00" + index + ".wav"));
        }
    // If no file had been renamed, the comparison below would hold trivially.
    ASSERT_TRUE(fs::exists(dir / "solve_002.wav"));
    EXPECT_EQ(ScoreJson(dir), two);
}

TEST(CliScore, SilentSolveScoresNothingAndARoundWithoutSolvesTotalsNothing) {
    const fs::path dir = testenv::FreshDir("silent") / "r";
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    EXPECT_EQ(ScoreJson(dir), Json::parse(R"({"slices": [], "total": {"score": 0.0, "stars": 0}})"));
    // solve refuses a silent imitation (status 2, nothing written); a silent solve file, as an earlier
    // version of the tool wrote, still scores nothing.
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 1 " + Quote(Audio("silence"))).status, 2);
    ASSERT_FALSE(fs::exists(dir / "solve_01.wav"));
    // sox makes 1.5 s of digital silence from its null input -n and writes it under the name of
    // slice 1's solve, bypassing the solve command and its refusal.
    clitest::Sh("sox -n -r 22050 -c 1 -b 16 " + Quote(dir / "solve_01.wav") + " trim 0 1.5");
    EXPECT_EQ(ScoreJson(dir), Json::parse(R"({"slices": [{"index": 1, "score": 0.0, "stars": 0}],
                                              "total": {"score": 0.0, "stars": 0}})"));
}

TEST(CliScore, ASliceLongerThanTheLongestSolveIsScoredOnItsFirstPartAndWeighedByItsWholeLength) {
    // A 13-s slice: 9 s of read text and a second of silence, then other speech. Its first 10 s as the
    // solve is an exact imitation of the part that counts. A short slice beside it has another word as
    // its solve.
    const fs::path dir = testenv::FreshDir("long") / "r";
    fs::create_directories(dir);
    const fs::path reading = Audio("reading"), speech = Audio("short");
    clitest::Sh("sox " + Quote(reading) + " -p trim 0 9 pad 0 1 | sox - " + Quote(speech) + " " +
                Quote(speech) + " " + Quote(speech) + " -r 22050 -c 1 -b 16 " + Quote(dir / "slice_00.wav"));
    clitest::Sh("sox " + Quote(dir / "slice_00.wav") + " " + Quote(dir / "solve_00.wav") + " trim 0 10");
    fs::copy_file(speech, dir / "slice_01.wav");
    fs::copy_file(Audio("imitation"), dir / "solve_01.wav");
    ASSERT_GT(Frames(dir / "slice_00.wav"), 12 * 22050);
    const Json j = ScoreJson(dir);
    EXPECT_EQ(j["slices"][0]["score"], 100.0) << j;
    const double s0 = j["slices"][0]["score"].get<double>(), s1 = j["slices"][1]["score"].get<double>();
    ASSERT_LT(s1, 90.0) << j;
    // The long slice weighs its 13 s in the total, not the 10 s that were compared.
    const double w0 = double(Frames(dir / "slice_00.wav")), w1 = double(Frames(dir / "slice_01.wav"));
    EXPECT_NEAR(j["total"]["score"].get<double>(), (s0 * w0 + s1 * w1) / (w0 + w1), 0.11) << j;
}

TEST(CliScore, ALongRoundReportsItsProgressOnStandardError) {
    struct Case {
        int slices;
        int progressLines;  // one at the start and one at each tenth
    };
    for (const Case c : {Case{3, 0}, Case{120, 11}}) {
        SCOPED_TRACE(std::to_string(c.slices) + " slices");
        const fs::path dir = testenv::FreshDir("many") / "r";
        fs::create_directories(dir);
        for (int i = 0; i < c.slices; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "slice_%03d.wav", i);
            fs::copy_file(Audio("short"), dir / name);
        }
        fs::copy_file(Audio("imitation"), dir / "solve_001.wav");
        const auto run = Cli("score " + Quote(dir));
        ASSERT_EQ(run.status, 0) << run.err;
        size_t lines = 0;
        for (size_t at = run.err.find("talomir-cli: scoring the round: "); at != std::string::npos;
             at = run.err.find("talomir-cli: scoring the round: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(c.progressLines)) << run.err;
        if (c.progressLines > 0) {
            EXPECT_NE(
                run.err.find(std::to_string(c.slices) + " of " + std::to_string(c.slices) + " slices\n"),
                std::string::npos)
                << run.err;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.progressLines) << run.err;
        // The progress stays off standard output.
        EXPECT_EQ(run.out.find("scoring"), std::string::npos) << run.out;
    }
}

TEST(CliScore, HasHelpAndNeedsAFolder) {
    const auto help = Cli("score --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos) << help.out;
    const auto bare = Cli("score");
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("DIR"), std::string::npos) << bare.err;
}

TEST(CliScore, BadFoldersGetOneLineOnStandardErrorAndStatusOne) {
    // The round is made once; each case damages its own copy, so no case sees another's changes.
    const fs::path dir = RoundWithTwoSolves();
    struct Case {
        const char* name;
        // Returns the folder to score, which needn't be the copy itself: the first three cases
        // return a path inside it.
        std::function<fs::path(const fs::path& copy)> make;  // changes a copy of the round
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no such folder", [](const fs::path& c) { return c / "missing"; }, "is not a folder"},
        {"a file, not a folder", [](const fs::path& c) { return c / "analysis.json"; }, "is not a folder"},
        {"no slices",
         [](const fs::path& c) {
             fs::create_directory(c / "empty");
             return c / "empty";
         },
         "no slices in"},
        {"a gap in the slices",
         [](const fs::path& c) {
             fs::remove(c / "slice_01.wav");
             return c;
         },
         "slice 1 is missing"},
        {"two files for one slice",
         [](const fs::path& c) {
             // Two and three digits read alike, so both names mean slice 1.
             fs::copy_file(c / "slice_01.wav", c / "slice_001.wav");
             return c;
         },
         "two files for slice 1"},
        {"a solve without a slice",
         [](const fs::path& c) {
             fs::copy_file(c / "solve_00.wav", c / "solve_07.wav");
             return c;
         },
         "solve_07.wav has no slice"},
        {"a solve that is not audio",
         [](const fs::path& c) {
             // The temporary stream is closed at the end of this statement, so the text is in the
             // file before score runs.
             std::ofstream(c / "solve_01.wav") << "not audio";
             return c;
         },
         "solve_01.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = testenv::FreshDir("bad");
        fs::copy(dir, copy);
        const auto run = Cli("score --json " + Quote(c.make(copy)));
        EXPECT_EQ(run.status, 1);
        // Even with --json a refusal leaves standard output empty, so a script reading it gets no
        // partial result.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
