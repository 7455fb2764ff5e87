/*
 * Tests the tool from outside, by its exit status, its two output streams and the files it leaves.
 * The analyze tests read the JSON record and check the slices by arithmetic in windows of 2205
 * samples, with Groups rebuilding the stretches of speech from slices that touch. The round tests
 * depend on order: analyze fills a folder, solve adds one file per slice, and assemble needs all
 * of them to write the final file.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "CliSupport.h"
#include "support/TestEnv.h"

using clitest::Audio;
using clitest::Cli;
using clitest::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Samples in one window: 2205 at 22050 samples a second are 0.1 s. Slice borders and pauses are
// whole multiples of it, apart from the last sample of a group.
constexpr int W = 2205;
// Slice lengths in windows with the default 1.5-s slices and the 1-s search range.
constexpr int kMinLen = 10, kMaxLen = 20, kR = 3;

Json ParseJson(const std::string& text) {
    // Bad text gives a discarded value, not an exception, and the check then prints the text that
    // did not parse.
    Json j = Json::parse(text, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << text;
    return j;
}

Json Analyze(const fs::path& phrase, const std::string& extra = "") {
    // `extra` is joined to the command as it is, so a path in it must be quoted by the caller.
    // Only for phrases that are accepted: a refused one ends with status 2 and fails here.
    auto run = Cli("analyze --json " + Quote(phrase) + " " + extra);
    EXPECT_EQ(run.status, 0) << run.err;
    return ParseJson(run.out);
}

struct Group {
    int first = 0, last = 0;  // slice indices
};

// Speech groups from the slices: slices of one group are contiguous; the last slice of a group that is
// followed by a pause carries the pause.
std::vector<Group> Groups(const Json& slices) {
    // Within a group a slice starts on the very sample number where the one before it ends. Slices
    // 0 to 33075, 33075 to 66149 and 77175 to 99224 give the groups {0, 1} and {2, 2}. An empty
    // list gives no group.
    std::vector<Group> groups;
    for (int i = 0; i < int(slices.size()); ++i) {
        if (i == 0 || slices[i]["sliceFrom"] != slices[i - 1]["sliceTo"])
            groups.push_back({i, i});
        else
            groups.back().last = i;
    }
    return groups;
}

struct SfInfo {
    int rate = 0, channels = 0;
    long frames = -1;
};

// A file that does not open gives the defaults, with -1 frames, so it cannot be taken for an empty
// but valid one.
SfInfo ReadInfo(const fs::path& p) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return {};
    sf_close(f);
    return {info.samplerate, info.channels, long(info.frames)};
}

// Looks at the folder itself and not below it, for the mark that the tool's unfinished files carry
// in their names.
bool HasTemporaryFiles(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

}  // namespace

// Reads both listings into one file: readelf names the libraries the program asks for itself, ldd
// also those that they pull in.
TEST(CliTool, LinksNoneOfSdlGlOrCurl) {
    const fs::path tool = testenv::BinaryDir() / "talomir-cli";
    const fs::path listing = testenv::FreshDir("deps") / "deps.txt";
    ASSERT_EQ(testenv::Shell("readelf -d " + Quote(tool) + " > " + Quote(listing) + " && ldd " + Quote(tool) +
                             " >> " + Quote(listing)),
              0);
    std::ifstream in(listing);
    std::string line;
    int needed = 0;
    while (std::getline(in, line)) {
        if (line.find("NEEDED") != std::string::npos) ++needed;
        // The dot in "libGL." limits that entry to the library itself; its relatives with longer
        // names are listed separately.
        for (const char* lib : {"libSDL2", "libGL.", "libGLES", "libEGL", "libepoxy", "libcurl", "libGLX"})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;
    }
    // Without this an empty or unreadable listing would pass, as it contains none of the names
    // either.
    EXPECT_GT(needed, 0);
}

TEST(CliTool, PrintsItsVersionAndHelpForEveryCommand) {
    auto version = Cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("talomir-cli ", 0), 0u) << version.out;
    // The empty entry asks for the general help, the others for that of one command.
    for (const char* command : {"", "analyze ", "solve ", "assemble "}) {
        auto help = Cli(std::string(command) + "--help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Usage"), std::string::npos) << command;
    }
}

// Covers mistakes in what the arguments refer to: files that are missing, empty or not audio,
// folders without an analysis, and indices outside the round.
TEST(CliTool, BadInputGetsOneLineOnStandardErrorAndStatusOne) {
    const fs::path dir = testenv::FreshDir("bad");
    std::ofstream(dir / "text.wav") << "this is not audio\n";
    std::ofstream(dir / "empty.wav");
    const fs::path out = dir / "out";
    const fs::path analyzed = dir / "analyzed";
    // A valid round of three slices, so that the index cases fail because of the index. Number 3
    // is the first one past the end, and -1 must be read as an index and not as an option.
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(analyzed)).status, 0);
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"analyze " + Quote(dir / "missing.wav") + " --out " + Quote(out), "no such file"},
        {"analyze " + Quote(dir / "text.wav") + " --out " + Quote(out), "not an audio file"},
        {"analyze " + Quote(dir / "empty.wav") + " --out " + Quote(out), "empty file"},
        {"analyze " + Quote(Audio("three")) + " --segment-length 0.5 --out " + Quote(out),
         "--segment-length"},
        {"solve " + Quote(dir) + " 0 " + Quote(Audio("imitation")), "no analysis in"},
        {"assemble " + Quote(dir), "no analysis in"},
        {"solve " + Quote(analyzed) + " 3 " + Quote(Audio("imitation")), "out of range"},
        {"solve " + Quote(analyzed) + " -1 " + Quote(Audio("imitation")), "out of range"},
        {"solve " + Quote(analyzed) + " 0 " + Quote(dir / "missing.wav"), "no such file"},
    };
    for (const Case& c : cases) {
        auto run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Checked once for all cases, since they share this output folder. The line after it does the
    // same for solve, whose last case named a valid slice but a missing imitation.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(analyzed / "solve_00.wav"));
}

TEST(CliAnalyze, ThreeWordsGiveThreeGroupsWithThePauseOnTheLastSliceOfEachButTheLast) {
    const Json a = Analyze(Audio("three"));
    ASSERT_TRUE(a["error"].is_null());
    const Json& slices = a["slices"];
    const auto groups = Groups(slices);
    ASSERT_EQ(groups.size(), 3u) << a.dump();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int i = groups[g].first; i <= groups[g].last; ++i) {
            // True for the last slice of each group except the final one, as only those have a
            // silence between them and more speech. All other slices must have a pause of exactly
            // 0.
            const bool carries = i == groups[g].last && g + 1 < groups.size();
            EXPECT_EQ(slices[i]["pauseRight"].get<int>() > 0, carries) << "slice " << i;
        }
        if (g + 1 < groups.size()) {
            // The pause is the gap to the next group, in whole windows of at least three.
            const int pause = slices[groups[g].last]["pauseRight"];
            // The last slice of a group ends on its last sample, not one past it, hence the + 1.
            // An end of 66149 and a next start of 77175 give 77175 - 66150 = 11025 samples, which
            // is 5 windows.
            const int gap = slices[groups[g + 1].first]["sliceFrom"].get<int>() -
                            (slices[groups[g].last]["sliceTo"].get<int>() + 1);
            EXPECT_EQ(pause, gap);
            EXPECT_EQ(pause % W, 0);
            EXPECT_GE(pause, 3 * W);
        }
    }
}

TEST(CliAnalyze, JsonHasExactlyTheDocumentedMembers) {
    const Json a = Analyze(Audio("three"));
    std::vector<std::string> keys;
    for (auto& [k, v] : a.items()) keys.push_back(k);
    // Sorted so that the comparison depends on the names alone and not on the order in which they
    // are stored.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"envelope", "error", "originalSamples", "recordedSamples",
                                              "slices", "threshold", "trim"}));
    std::vector<std::string> trimKeys;
    for (auto& [k, v] : a["trim"].items()) trimKeys.push_back(k);
    EXPECT_EQ(trimKeys.size(), 9u);
    ASSERT_FALSE(a["slices"].empty());
    EXPECT_EQ(a["slices"][0].size(), 15u);
    // An upper limit for the threshold, with a small margin for rounding when the number is
    // printed and read back.
    EXPECT_LE(a["threshold"].get<double>(), 0.005 + 1e-9);
    // The envelope has one value for each window of the trimmed part, and the original's length is
    // that same part in samples.
    EXPECT_EQ(a["envelope"].size(), a["trim"]["lengthSegment"].get<size_t>());
    EXPECT_EQ(a["originalSamples"], a["trim"]["lengthSample"]);
}

TEST(CliAnalyze, DigitalSilenceIsRefusedAsSilentWithStatusTwo) {
    auto run =
        Cli("analyze --json " + Quote(Audio("silence")) + " --out " + Quote(testenv::FreshDir() / "o"));
    EXPECT_EQ(run.status, 2);
    // The JSON is printed in spite of status 2, so a program can read the reason without the text
    // of the error line.
    EXPECT_EQ(ParseJson(run.out)["error"], 1);
    EXPECT_NE(run.err.find("recording refused: silent"), std::string::npos) << run.err;
}

TEST(CliAnalyze, ShortPhraseIsRefusedAsTooShortAndWritesNothing) {
    const fs::path out = testenv::FreshDir("short") / "o";
    auto run = Cli("analyze " + Quote(Audio("short")) + " --out " + Quote(out));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("recording refused: too short"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
    // Here 0 is the id of an error and does not mean success. A successful analysis has null in
    // this place.
    EXPECT_EQ(ParseJson(Cli("analyze --json " + Quote(Audio("short"))).out)["error"], 0);
}

TEST(CliAnalyze, PaddedPhraseIsTrimmedToTheSpeechPlusOneWindowEachSide) {
    const long speech = clitest::SoxSamples(Audio("speech"));
    const Json a = Analyze(Audio("padded"));
    ASSERT_TRUE(a["error"].is_null()) << a.dump();
    const Json& t = a["trim"];
    const int recorded = a["recordedSamples"];
    // The padding is 0.5 s before and 0.7 s after, together 1.2 s or 26460 samples.
    EXPECT_EQ(recorded, int(speech) + int(1.2 * 22050));
    // In the phrase's own time the kept part runs from (length - end) to (length - start). The speech
    // lies at 0.5 s .. 0.5 s + its length; allow one window for where the first and last audible windows
    // fall and for the detection filter's ringing.
    const double keptStart = double(recorded - t["endSample"].get<int>()) / 22050;
    const double keptEnd = double(recorded - t["startSample"].get<int>()) / 22050;
    const double speechEnd = 0.5 + double(speech) / 22050;
    // The centre 0.4 s with a tolerance of 0.1 s allows a start from 0.3 to 0.5 s, so the cut
    // never falls after the word has begun. The next check does the same for the end, from the
    // last sample of speech to 0.2 s after it.
    EXPECT_NEAR(keptStart, 0.5 - 0.1, 0.1 + 1e-6);
    EXPECT_NEAR(keptEnd, speechEnd + 0.1, 0.1 + 1e-6);
    EXPECT_EQ(t["lengthSample"].get<int>() % W, 0);
}

// Recomputes the slicing rules from the record, group by group, in windows instead of samples.
TEST(CliAnalyze, LongReadingIsCutByTheSlicingRulesInEachGroup) {
    const Json a = Analyze(Audio("reading"));
    ASSERT_TRUE(a["error"].is_null()) << a.dump();
    const Json& slices = a["slices"];
    const auto groups = Groups(slices);
    // Guards the loops below: a reading cut into few slices would hardly exercise the rules.
    ASSERT_GE(slices.size(), 10u);
    int sliceCount = 0;
    for (const Group& g : groups) {
        const int groupStart = slices[g.first]["sliceFrom"].get<int>() / W;
        // One is added before dividing because a group's last slice ends one sample short of the
        // border: 66149 alone would give window 29, with the addition it is 30.
        const int groupEnd = (slices[g.last]["sliceTo"].get<int>() + 1) / W;
        const int m = groupEnd - groupStart;
        ASSERT_EQ((slices[g.last]["sliceTo"].get<int>() + 1) % W, 0);
        if (m <= kMaxLen) {
            EXPECT_EQ(g.last, g.first) << "a short group is one slice";
        }
        int irregular = 0;
        for (int i = g.first; i <= g.last; ++i) {
            const int from = slices[i]["sliceFrom"].get<int>() / W;
            // Inner cuts lie exactly on a window border and can be divided as they are. The last
            // slice has the end one sample short and takes the group's end instead.
            const int to = i == g.last ? groupEnd : slices[i]["sliceTo"].get<int>() / W;
            const int len = to - from;
            // The id is the distance in windows from the start of the group to the end of the
            // slice, so it grows within a group and starts anew in the next.
            EXPECT_EQ(slices[i]["sliceID"].get<int>(), to - groupStart);
            EXPECT_GE(len, 1);
            // The last two slices of a group are left out of this count, as what remains at its
            // end need not have a regular length.
            if (i < g.last - 1) {
                // A cut at the quietest window of [minLen, maxLen) after the previous cut, unless it was the
                // one middle split of the group.
                if (len < kMinLen || len >= kMaxLen) ++irregular;
            }
            // Holds for every slice, the irregular ones included: 20 + 3 + 1 = 24 windows at most.
            EXPECT_LE(len, kMaxLen + kR + 1) << "slice " << i;
            EXPECT_EQ(slices[i]["sliceCenter"].get<int>(),
                      (slices[i]["sliceFrom"].get<int>() + slices[i]["sliceTo"].get<int>()) / 2);
            ++sliceCount;
        }
        EXPECT_LE(irregular, 1) << "at most one middle split per group";
    }
    // Each slice was visited once, so the groups cover the whole list without a gap or an overlap.
    EXPECT_EQ(sliceCount, int(slices.size()));
}

TEST(CliRound, AnalyzeSolveAndAssembleGiveReadableFilesAndTheFinalLengthOfSolvesAndPauses) {
    const fs::path dir = testenv::FreshDir("round");
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    // Reads the record from the file and not from standard output, since the file is what solve
    // and assemble work from.
    const Json a = ParseJson([&] {
        std::ifstream in(dir / "analysis.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    const Json& slices = a["slices"];
    ASSERT_EQ(slices.size(), 3u);

    // Measures each file with two independent readers. A header that only one of them accepts, or
    // a length they disagree on, fails here.
    auto expectWav = [](const fs::path& p, long frames) {
        EXPECT_EQ(clitest::SoxSamples(p), frames) << p;
        const SfInfo info = ReadInfo(p);
        EXPECT_EQ(info.rate, 22050) << p;
        EXPECT_EQ(info.channels, 1) << p;
        EXPECT_EQ(info.frames, frames) << p;
    };
    expectWav(dir / "original.wav", a["originalSamples"].get<long>());
    for (size_t i = 0; i < slices.size(); ++i) {
        char name[32];
        // Two digits are right for three slices. Rounds of more than 100 have wider names.
        std::snprintf(name, sizeof name, "slice_%02zu.wav", i);
        expectWav(dir / name, slices[i]["samples"].get<long>());
    }

    // Summed from the solves as they are on disk and the pauses in the record. Assemble must give
    // exactly this length, with nothing added or lost at the joins.
    long expected = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        auto run = Cli("solve " + Quote(dir) + " " + std::to_string(i) + " " + Quote(Audio("imitation")));
        ASSERT_EQ(run.status, 0) << run.err;
        char name[32];
        std::snprintf(name, sizeof name, "solve_%02zu.wav", i);
        const long solve = clitest::SoxSamples(dir / name);
        // The solve is padded to the slice's place.
        EXPECT_GT(solve,
                  slices[i]["leftClippedSamples"].get<long>() + slices[i]["rightClippedSamples"].get<long>());
        expected += solve + slices[i]["pauseRight"].get<long>();
    }
    auto assemble = Cli("assemble " + Quote(dir) + " --seed 5");
    ASSERT_EQ(assemble.status, 0) << assemble.err;
    expectWav(dir / "final.wav", expected);
    // Checked after all three commands, so a temporary file left by any of them is found.
    EXPECT_FALSE(HasTemporaryFiles(dir));

    // The seed makes the comfort noise, and so the file, reproducible.
    const fs::path again = testenv::FreshDir("again") / "final.wav";
    // Same folder and seed but another target, so the first file stays for the comparison byte by
    // byte.
    ASSERT_EQ(Cli("assemble " + Quote(dir) + " --seed 5 --out " + Quote(again)).status, 0);
    EXPECT_EQ(testenv::Shell("cmp -s " + Quote(dir / "final.wav") + " " + Quote(again)), 0);
}

TEST(CliAssemble, SliceWithoutASolveIsRefusedByName) {
    const fs::path dir = testenv::FreshDir("nosolve");
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    // Slices 0 and 2 are solved and 1 is not, so the message has to name the gap itself; counting
    // the solves would not find it.
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 0 " + Quote(Audio("imitation"))).status, 0);
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 2 " + Quote(Audio("imitation"))).status, 0);
    auto run = Cli("assemble " + Quote(dir));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("slice 1 has no solve"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "final.wav"));
}

TEST(CliAnalyze, NewAnalysisInTheSameFolderDropsTheOldSlicesAndSolves) {
    const fs::path dir = testenv::FreshDir("redo");
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    // Puts a solve on the highest slice. The shorter phrase that follows has no slice 2, so
    // nothing would overwrite these files, and they have to be removed. Left in place, they would
    // mix the solves of one phrase with the slices of another.
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 2 " + Quote(Audio("imitation"))).status, 0);
    ASSERT_EQ(Cli("analyze " + Quote(Audio("padded")) + " --out " + Quote(dir)).status, 0);
    EXPECT_TRUE(fs::exists(dir / "slice_00.wav"));
    EXPECT_FALSE(fs::exists(dir / "slice_02.wav"));
    EXPECT_FALSE(fs::exists(dir / "solve_02.wav"));
}

TEST(CliAnalyze, StereoFileAtAnotherRateIsReadAsMonoAt22050) {
    const fs::path dir = testenv::FreshDir("stereo");
    const fs::path stereo = dir / "stereo.flac";
    // Doubles both the rate and the channels and changes the format, so reading it back needs
    // decoding, mixing down and resampling.
    clitest::Sh("sox " + Quote(Audio("three")) + " -r 44100 -c 2 " + Quote(stereo));
    const Json mono = Analyze(Audio("three"));
    const Json converted = Analyze(stereo);
    ASSERT_TRUE(converted["error"].is_null());
    // Going up to 44100 and back may round the length, so two samples of difference are allowed.
    // The number of slices must still be the same.
    EXPECT_NEAR(converted["recordedSamples"].get<double>(), mono["recordedSamples"].get<double>(), 2);
    EXPECT_EQ(converted["slices"].size(), mono["slices"].size());
}
