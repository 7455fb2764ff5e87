// Bad input of every kind the tool meets: damaged audio, analysis records that were edited or made up,
// files that are not regular files, unusable imitations, bad --out names, stale temporary files and the
// command line itself. Each refusal is one line on standard error and leaves the folders as they were.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "CliSupport.h"
#include "cli/Analysis.h"
#include "cli/OutputFile.h"
#include "support/TestEnv.h"

using clitest::Audio;
using clitest::Cli;
using clitest::Quote;
using clitest::Sh;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Every file below `dir`, with its size: what "nothing written" compares.
std::set<std::string> Listing(const fs::path& dir) {
    // Compares names and sizes, not contents: a file rewritten at the same length looks unchanged
    // here.
    std::set<std::string> names;
    // The error code keeps the walk from throwing: an unreadable folder ends the loop early, and a
    // missing one gives an empty set.
    std::error_code ec;
    if (!fs::exists(dir, ec)) return names;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        // A folder or a FIFO has no file size, so it is listed by its path alone. A regular file
        // of 5 bytes becomes "path:5", so a file that grew or was cut also shows as a difference.
        const bool regular = e.is_regular_file(ec);
        names.insert(e.path().string() + (regular ? ":" + std::to_string(e.file_size(ec)) : ""));
    }
    return names;
}

// Counts newline characters, not pieces of text: a message without its final newline counts as 0,
// so expecting 1 also demands that the line is ended.
int Lines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

void WriteText(const fs::path& path, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next command reads it.
    std::ofstream(path, std::ios::binary) << text;
}

void WriteBase64(const fs::path& path, const std::string& base64) {
    // In braces: Sh sends the command's own output to /dev/null.
    Sh("{ printf %s '" + base64 + "' | base64 -d > " + Quote(path) + "; }");
}

// Keeps the first `bytes` of a file.
void Truncate(const fs::path& from, const fs::path& to, long bytes) {
    // The braces are needed as in WriteBase64: the redirection that Sh appends would otherwise
    // replace this one and leave the target empty.
    Sh("{ head -c " + std::to_string(bytes) + " " + Quote(from) + " > " + Quote(to) + "; }");
}

// A folder of a finished analysis of three words with every solve made: the base of the damaged rounds.
fs::path SolvedRound(const std::string& name) {
    // These are EXPECT checks because a gtest ASSERT cannot stand in a function that returns a
    // value. A failed step is reported and the folder is returned all the same.
    const fs::path dir = testenv::FreshDir(name);
    EXPECT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    // Indices 0 to 2 fit because the phrase "three" is cut into exactly three slices. The result
    // holds solve_00.wav to solve_02.wav, which the callers cut, replace or assemble.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            Cli("solve " + Quote(dir) + " " + std::to_string(i) + " " + Quote(Audio("imitation"))).status, 0);
    return dir;
}

// A process id that no process has any more.
pid_t GonePid() {
    // The child leaves by _exit, so it neither flushes the test's buffered output a second time
    // nor runs its exit handlers. The wait matters too: until it is reaped, an ended child still
    // holds its process id and would look alive.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// One command line that must fail. `args` is pasted into a shell command, so its paths are quoted
// already; `says` may stand anywhere in the message; `status` is 1 for bad input and 2 for a
// refused recording or imitation.
struct Refusal {
    std::string name;
    std::string args;
    int status;
    std::string says;
};

// Runs each case and checks its status, its one line on standard error, and that `watched` is unchanged.
void ExpectRefusals(const std::vector<Refusal>& cases, const fs::path& watched) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a file left behind by one case is reported under that case
        // and not again under those after it.
        const auto before = Listing(watched);
        const auto run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        // Holds for --json as well: a case run through here must not print a JSON object for its
        // refusal.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Listing(watched), before);
    }
}

// One slice record of a real analysis, to be spoilt field by field.
Json SliceRecord() {
    // The numbers agree with each other, so a test that changes one field knows what caused the
    // refusal. At 2205 samples a window, 22050 samples are 10 windows, which is the end segment
    // and the slice id; the centre 11025 is half of it, the pause 4410 is 2 windows and the left
    // padding 2205 is one.
    return Json{{"sliceFrom", 0},           {"sliceTo", 22050},
                {"sliceCenter", 11025},     {"sliceID", 10},
                {"pauseRight", 4410},       {"startSample", 0},
                {"endSample", 22050},       {"lengthSample", 22050},
                {"startSegment", 0},        {"endSegment", 10},
                {"lengthSegment", 10},      {"leftClippedSamples", 2205},
                {"rightClippedSamples", 0}, {"srcSamplesLength", 22050},
                {"samples", 22050}};
}

}  // namespace

// Goes from the recording to the later steps: first analyze meets each damaged file, then solve
// and assemble meet the same kinds of damage in an imitation, a solve and the analysis record.
TEST(CliBadAudio, DamagedOrUnreadableFilesAreRefusedWithOneLineAndNothingWritten) {
    const fs::path dir = testenv::FreshDir("badaudio");
    // Both folders lie in the one that is watched, so an output folder made by a refused run would
    // show up in the listing as well as in the check after the cases.
    const fs::path in = dir / "in", out = dir / "out";
    fs::create_directories(in);
    // A 16-bit WAV header that says 1 Hz, then 4000 bytes of data.
    WriteBase64(in / "rate1.wav", "UklGRsQPAABXQVZFZm10IBAAAAABAAEAAQAAAAIAAAACABAAZGF0YaAPAAA=");
    // Appends to the header just written, so it must come after WriteBase64, which starts the file
    // anew.
    Sh("{ head -c 4000 /dev/zero >> " + Quote(in / "rate1.wav") + "; }");
    // A 42-byte FLAC whose header claims 2^36 - 1 samples.
    WriteBase64(in / "huge.flac", "ZkxhQ4AAACIQABAAAAANABQQBWIg///////RsrQTP8epsCzt93D8uKqx");
    // A phrase whose header says more than the file holds, as WAV and as FLAC.
    Truncate(Audio("three"), in / "cut.wav", fs::file_size(Audio("three")) / 2);
    // The whole phrase is encoded first and cut afterwards, so the FLAC header still states the
    // full length while half of the bytes are gone.
    Sh("sox " + Quote(Audio("three")) + " " + Quote(in / "full.flac"));
    Truncate(in / "full.flac", in / "cut.flac", fs::file_size(in / "full.flac") / 2);
    // A FIFO named like a phrase: opening it would wait for a writer forever.
    ASSERT_EQ(mkfifo((in / "fifo.wav").c_str(), 0600), 0);
    // Two FIFOs, one for each reader tested: the .wav one is given to analyze, the .flac one to
    // solve as an imitation.
    ASSERT_EQ(mkfifo((in / "fifo.flac").c_str(), 0600), 0);
    // A 50-ms blip in 2 s of silence has nothing usable; a 3-s file of silence is silent.
    Sh("sox -n -r 22050 -c 1 -b 16 " + Quote(in / "blip.wav") + " synth 0.05 sine 300 pad 0 2");

    // Each case names the same output folder, which does not exist yet. One check at the end
    // therefore covers all of them.
    const std::string to = " --out " + Quote(out);
    ExpectRefusals(
        {
            {"tiny rate", "analyze " + Quote(in / "rate1.wav") + to, 1, "unsupported sample rate"},
            {"huge claimed length", "analyze " + Quote(in / "huge.flac") + to, 1, "truncated or damaged"},
            {"cut WAV", "analyze " + Quote(in / "cut.wav") + to, 1, "truncated or damaged"},
            {"cut FLAC", "analyze " + Quote(in / "cut.flac") + to, 1, "truncated or damaged"},
            {"FIFO", "analyze " + Quote(in / "fifo.wav") + to, 1, "not a regular file"},
            {"folder", "analyze " + Quote(in) + to, 1, "is a folder"},
        },
        dir);
    EXPECT_FALSE(fs::exists(out));

    // The same reading serves solve and assemble: a damaged imitation or solve is refused the same way.
    const fs::path round = SolvedRound("damagedround");
    // Half of a real solve serves twice: as a damaged imitation given to solve, and as the damaged
    // solve that assemble finds in its folder.
    Truncate(round / "solve_01.wav", in / "half-solve.wav", fs::file_size(round / "solve_01.wav") / 2);
    // Each fault gets a round of its own. Two faults in one folder would let the first refusal
    // hide the second.
    const fs::path cutSolve = SolvedRound("cutsolve");
    fs::copy_file(in / "half-solve.wav", cutSolve / "solve_01.wav", fs::copy_options::overwrite_existing);
    const fs::path fifoSolve = SolvedRound("fifosolve");
    // mkfifo fails on a name that exists, so the real solve has to go first.
    fs::remove(fifoSolve / "solve_02.wav");
    ASSERT_EQ(mkfifo((fifoSolve / "solve_02.wav").c_str(), 0600), 0);
    // Holds nothing but the FIFO in place of the record, so both solve and assemble must refuse it
    // while looking for the analysis.
    const fs::path fifoAnalysis = testenv::FreshDir("fifoanalysis");
    ASSERT_EQ(mkfifo((fifoAnalysis / "analysis.json").c_str(), 0600), 0);
    // Status 1 means that the file could not be read as audio, status 2 that it was read and then
    // judged unusable. The round already has its three solves, and the listing with sizes checks
    // that a refused imitation leaves them in place.
    ExpectRefusals(
        {
            {"cut imitation", "solve " + Quote(round) + " 0 " + Quote(in / "half-solve.wav"), 1, "truncated"},
            {"FIFO imitation", "solve " + Quote(round) + " 0 " + Quote(in / "fifo.flac"), 1,
             "not a regular file"},
            {"silent imitation", "solve " + Quote(round) + " 1 " + Quote(Audio("silence")), 2,
             "imitation refused: silent"},
            {"unusable imitation", "solve " + Quote(round) + " 1 " + Quote(in / "blip.wav"), 2,
             "imitation refused: nothing usable"},
        },
        round);
    ExpectRefusals({{"cut solve", "assemble " + Quote(cutSolve), 1, "truncated"}}, cutSolve);
    ExpectRefusals({{"FIFO solve", "assemble " + Quote(fifoSolve), 1, "not a regular file"}}, fifoSolve);
    ExpectRefusals({{"FIFO analysis", "assemble " + Quote(fifoAnalysis), 1, "not a regular file"},
                    {"FIFO analysis", "solve " + Quote(fifoAnalysis) + " 0 " + Quote(Audio("imitation")), 1,
                     "not a regular file"}},
                   fifoAnalysis);
}

TEST(CliBadAudio, FloatSamplesBeyondFullScaleAreClampedNotTakenForTheLoudestSound) {
    const fs::path dir = testenv::FreshDir("beyond");
    // The three words as 32-bit floats, then one sample far beyond full scale.
    Sh("sox " + Quote(Audio("three")) + " -e floating-point -b 32 " + Quote(dir / "float.wav"));
    std::vector<float> samples;
    int rate = 0;
    {
        SF_INFO info{};
        SNDFILE* f = sf_open((dir / "float.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        rate = info.samplerate;
        samples.resize(size_t(info.frames));
        sf_readf_float(f, samples.data(), info.frames);
        sf_close(f);
    }
    for (const float spike : {1e6f, -1e6f, 40.f}) {
        SCOPED_TRACE(spike);
        std::vector<float> spoilt = samples;
        spoilt[spoilt.size() / 2] = spike;
        const fs::path file = dir / "spike.wav";
        SF_INFO info{.frames = 0,
                     .samplerate = rate,
                     .channels = 1,
                     .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     .sections = 0,
                     .seekable = 0};
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // Written as it is: libsndfile would otherwise scale or clip it.
        sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        sf_writef_float(f, spoilt.data(), sf_count_t(spoilt.size()));
        sf_close(f);
        const auto run = Cli("analyze " + Quote(file));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("slices: 3"), std::string::npos) << run.out;
    }
}

TEST(CliBadAudio, RefusedRecordingsSayWhyInWordsAndInTheJson) {
    const fs::path dir = testenv::FreshDir("refusals");
    Sh("sox -n -r 22050 -c 1 -b 16 " + Quote(dir / "blip.wav") + " synth 0.05 sine 300 pad 0 2");
    struct Case {
        fs::path phrase;
        std::string options;
        int error;
        std::string reason, says;
    };
    const Case cases[] = {
        {Audio("short"), "", 0, "too-short", "recording refused: too short (0.80 s; at least 1 s)"},
        // The shortest phrase follows the slice length asked for.
        {Audio("short"), "--segment-length 2.5 ", 0, "too-short",
         "recording refused: too short (0.80 s; at least 2 s)"},
        {Audio("silence"), "", 1, "silent", "recording refused: silent (no sample reaches 0.0001"},
        {dir / "blip.wav", "", 0, "nothing-usable", "recording refused: nothing usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason + " " + c.options);
        const fs::path out = dir / ("out-" + c.reason);
        const auto run = Cli("analyze --json " + c.options + Quote(c.phrase) + " --out " + Quote(out));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_FALSE(fs::exists(out));
        const Json j = Json::parse(run.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << run.out;
        // "error" keeps the game's id; "refused" names the reason for readers that do not know the ids.
        EXPECT_EQ(j["error"], c.error);
        EXPECT_EQ(j["refused"]["reason"], c.reason);
        EXPECT_NE(c.says.find(j["refused"]["message"].get<std::string>().substr(0, 10)), std::string::npos);
    }
}

TEST(CliBadRecord, SpoiltAnalysisRecordsAreRefusedBeforeAnyWork) {
    const fs::path dir = testenv::FreshDir("records");
    auto record = [&](const std::string& name, const Json& slices, const Json& extra = Json::object()) {
        const fs::path d = dir / name;
        fs::create_directories(d);
        Json j = {{"error", nullptr}, {"slices", slices}};
        j.update(extra);
        WriteText(d / "analysis.json", j.dump());
        return d;
    };
    auto spoilt = [](const char* key, const Json& value) {
        Json s = SliceRecord();
        s[key] = value;
        return Json::array({s});
    };
    const fs::path noError = dir / "noerror";
    fs::create_directories(noError);
    WriteText(noError / "analysis.json", R"({"slices":[]})");
    const fs::path notJson = dir / "notjson";
    fs::create_directories(notJson);
    WriteText(notJson / "analysis.json", "{\"slices\": [");
    // 60,000 arrays nested in a member before the slices (120 KB): a reader that follows the nesting by
    // recursion runs out of stack.
    const fs::path deep = dir / "deep";
    fs::create_directories(deep);
    WriteText(deep / "analysis.json", R"({"notes":)" + std::string(60000, '[') + std::string(60000, ']') +
                                          R"(,"error":null,"slices":[)" + SliceRecord().dump() + "]}");
    // 400 slices whose pauses of 60 s each would make a final solve of 6.7 hours.
    Json many = Json::array();
    for (int i = 0; i < 400; ++i) {
        Json s = SliceRecord();
        s["pauseRight"] = 60 * 22050;
        many.push_back(s);
    }

    const std::string invalid = "slice 0 is not a valid slice record";
    struct Case {
        std::string name;
        fs::path dir;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"no error member, no slices", noError, "has no slices"},
        {"not JSON", notJson, "is not an analysis of this tool"},
        {"nested 60,000 deep", deep, "is not an analysis of this tool (its values nest more than 32 deep)"},
        {"refused recording", record("refused", Json::array(), {{"error", 1}}), "holds a refused recording"},
        {"pause wrapping to 100", record("wrap", spoilt("pauseRight", 4294967396ull)), invalid},
        {"padding of 2^40", record("huge", spoilt("leftClippedSamples", 1ull << 40)), invalid},
        {"negative padding", record("negative", spoilt("rightClippedSamples", -1)), invalid},
        {"fraction", record("fraction", spoilt("pauseRight", 1.5)), invalid},
        {"text", record("text", spoilt("sliceTo", "22050")), invalid},
        {"field too large for an int", record("bigfield", spoilt("sliceFrom", 1ull << 33)), invalid},
        {"missing field", record("missing", Json::array({Json{{"sliceFrom", 0}}})), invalid},
        {"paddings longer than a phrase",
         record("pads",
                [] {
                    Json s = SliceRecord();
                    s["leftClippedSamples"] = 3000 * 22050;
                    s["rightClippedSamples"] = 3000 * 22050;
                    return Json::array({s});
                }()),
         invalid},
        {"pauses of 6.7 hours", record("pauses", many), "the final solve would be longer than 2.0 hours"},
    };
    for (const Case& c : cases) {
        // solve reads the record first; the pauses only matter to assemble, which refuses them before it
        // looks for a single solve.
        std::vector<Refusal> runs{{c.name + " (assemble)", "assemble " + Quote(c.dir), 1, c.says}};
        if (c.name != "pauses of 6.7 hours")
            runs.push_back({c.name + " (solve)", "solve " + Quote(c.dir) + " 0 " + Quote(Audio("imitation")),
                            1, c.says});
        ExpectRefusals(runs, c.dir);
    }
}

TEST(CliBadRecord, ADeeplyNestedRecordInARoundIsNotAnAnalysisForEveryCommandThatReadsIt) {
    const fs::path round = SolvedRound("deepround");
    std::string text;
    {
        std::ifstream in(round / "analysis.json");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(text.front(), '{');
    WriteText(round / "analysis.json",
              R"({"notes":)" + std::string(60000, '[') + std::string(60000, ']') + "," + text.substr(1));
    const std::string says = "is not an analysis of this tool";
    ExpectRefusals({{"solve", "solve " + Quote(round) + " 0 " + Quote(Audio("imitation")), 1, says},
                    {"assemble", "assemble " + Quote(round) + " --seed 1", 1, says}},
                   round);
    // score reads the slices' files; only its picture reads the record (its scores are printed first).
    const auto score = Cli("score " + Quote(round) + " --picture");
    EXPECT_EQ(score.status, 1) << score.err;
    EXPECT_NE(score.err.find(says), std::string::npos) << score.err;
    EXPECT_FALSE(fs::exists(round / "round.png"));
}

// Calls the writer directly, since reaching this count through the tool would need gigabytes of
// samples.
TEST(CliBadRecord, WavFilesRefuseMoreSamplesThanTheirSizesCount) {
    const fs::path path = testenv::FreshDir("wavsize") / "final.wav";
    std::string error;
    // The samples are never read: the count is refused first.
    const std::span<const float> tooMany(static_cast<const float*>(nullptr), size_t(1) << 31);
    // A WAV file counts its bytes in 32-bit fields, which end at 2^32 - 1. At two bytes a sample,
    // 2^31 samples are 2^32 bytes, one more than fits. The span has no memory behind it, so a
    // writer that touched a sample before checking the count would crash here.
    EXPECT_FALSE(cli::WriteWavAtomically(path, tooMany, error));
    EXPECT_NE(error.find("more than a WAV file holds"), std::string::npos) << error;
    // An empty folder rules out a leftover temporary file as well as final.wav itself.
    EXPECT_TRUE(fs::is_empty(path.parent_path()));
}

// The option means different things to the two commands: analyze takes a folder, which it may
// create, and assemble takes the name of a .wav file in a folder that must exist.
TEST(CliOut, BadOutNamesAreRefusedBeforeAnyWork) {
    const fs::path dir = testenv::FreshDir("outnames");
    const fs::path round = SolvedRound("outround");
    // A plain file in the place of a folder, used both as the output folder itself and as the
    // parent of one.
    WriteText(dir / "afile", "x");
    // The empty names are written as '' so that the shell passes an empty argument; with nothing
    // there the option would lack its value, which is a different mistake. The round is complete,
    // so nothing but the output name can make assemble fail.
    ExpectRefusals(
        {
            {"empty folder", "analyze " + Quote(Audio("three")) + " --out ''", 1,
             "--out needs a folder name"},
            {"a file as the folder",
             "analyze --json " + Quote(Audio("three")) + " --out " + Quote(dir / "afile"), 1,
             "is not a folder"},
            {"a folder under a file",
             "analyze " + Quote(Audio("three")) + " --out " + Quote(dir / "afile" / "sub"), 1,
             "is not a folder"},
            {"empty file", "assemble " + Quote(round) + " --out ''", 1, "--out needs a file name"},
            {"mp3", "assemble " + Quote(round) + " --out " + Quote(dir / "x.mp3"), 1,
             "must name a .wav file"},
            {"no extension", "assemble " + Quote(round) + " --out " + Quote(dir / "final"), 1,
             "must name a .wav file"},
            {"a folder", "assemble " + Quote(round) + " --out " + Quote(dir), 1, "must name a .wav file"},
            {"missing folder", "assemble " + Quote(round) + " --out " + Quote(dir / "no" / "f.wav"), 1,
             "no folder"},
        },
        dir);
    // Upper-case extensions are WAV too.
    EXPECT_EQ(Cli("assemble " + Quote(round) + " --seed 1 --out " + Quote(dir / "F.WAV")).status, 0);
}

// The imitation is shortened, not refused: the run ends with status 0, and the single line on
// standard error is a warning.
TEST(CliSolve, ALongImitationIsCutToTenSecondsWithAWarning) {
    const fs::path dir = testenv::FreshDir("longsolve");
    // Repeating 12 times gives 13 copies, and the 12 s of silence at the end make the file longer
    // than 10 s however short the spoken word is.
    Sh("sox " + Quote(Audio("imitation")) + " " + Quote(dir / "long.wav") + " repeat 12 pad 0 12");
    const fs::path round = SolvedRound("longround");
    const auto run = Cli("solve " + Quote(round) + " 0 " + Quote(dir / "long.wav"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("only its first 10 s are used"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1);
    const Json a = Json::parse(std::ifstream(round / "analysis.json"), nullptr, false);
    // A solve holds silence on both sides to fill the slice's place, and the limit applies to the
    // imitation between them. The paddings are read from the record and added to the allowed
    // length.
    const long paddings =
        a["slices"][0]["leftClippedSamples"].get<long>() + a["slices"][0]["rightClippedSamples"].get<long>();
    // An upper bound and not an exact length: 10 s are 220500 samples, and the part kept of the
    // imitation may be shorter.
    EXPECT_LE(clitest::SoxSamples(round / "solve_00.wav"), paddings + 10 * 22050);
}

// The width follows from count - 1 and is at least two. With 100 slices the largest index is 99
// and two digits do; with 101 it is 100, so index 7 becomes 007; with 1001 four digits are needed.
TEST(CliNames, SliceNumbersHaveTheDigitsOfTheLargestIndex) {
    struct Case {
        int index, count;
        const char* name;
    };
    for (const Case c :
         {Case{0, 1, "slice_00.wav"}, Case{7, 100, "slice_07.wav"}, Case{99, 100, "slice_99.wav"},
          Case{7, 101, "slice_007.wav"}, Case{100, 101, "slice_100.wav"}, Case{5, 1001, "slice_0005.wav"}})
        EXPECT_EQ(cli::NumberedName("slice", c.index, c.count), c.name) << c.index << " of " << c.count;
}

// With 101 slices the names have three digits. The test makes two solves with the tool, copies the
// others in under mixed widths, assembles them and then solves one slice again.
TEST(CliNames, SolveAndAssembleOfMoreThanAHundredSlicesReadBothWidths) {
    const fs::path dir = testenv::FreshDir("hundred");
    Json slices = Json::array();
    for (int i = 0; i < 101; ++i) slices.push_back(SliceRecord());
    // Only the record is written, no slice audio, so solve and assemble must manage with
    // analysis.json alone.
    WriteText(dir / "analysis.json", Json{{"error", nullptr}, {"slices", slices}}.dump());
    // A small and the largest index: 5 shows the filling zeros and 100 the full width.
    for (int i : {5, 100}) {
        const auto run =
            Cli("solve " + Quote(dir) + " " + std::to_string(i) + " " + Quote(Audio("imitation")));
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_TRUE(fs::exists(dir / "solve_005.wav"));
    EXPECT_TRUE(fs::exists(dir / "solve_100.wav"));
    // The other solves under either name: an earlier version of the tool wrote "solve_07.wav".
    for (int i = 0; i < 100; ++i) {
        // Slice 5 already has its solve. As an odd number it would get a second one here,
        // solve_05.wav beside solve_005.wav.
        if (i == 5) continue;
        // The count passed in picks the width. Odd slices are named as if there were one slice, so
        // 7 gives solve_07.wav; even ones use the true count, so 8 gives solve_008.wav.
        fs::copy_file(dir / "solve_005.wav", dir / cli::NumberedName("solve", i, i % 2 ? 1 : 101));
    }
    const auto run = Cli("assemble " + Quote(dir) + " --seed 1");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "final.wav"));
    // Solving a slice again under the new name drops its old two-digit file.
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 7 " + Quote(Audio("imitation"))).status, 0);
    EXPECT_TRUE(fs::exists(dir / "solve_007.wav"));
    EXPECT_FALSE(fs::exists(dir / "solve_07.wav"));
}

// A temporary file is a dot, the final name, ".tmp-" and the process id of its writer, with ".old"
// after it in one case. Whether that process still runs decides if the file goes or stays.
TEST(CliTemporaries, FilesOfKilledRunsAreRemovedByTheNextRunInTheirFolder) {
    const fs::path round = SolvedRound("temps");
    // The test's own id stands for a run in progress, since this process is alive while the tool
    // works.
    const std::string gone = std::to_string(GonePid()), alive = std::to_string(getpid());
    const std::vector<std::string> stale = {".slice_00.wav.tmp-" + gone, ".original.wav.tmp-" + gone + ".old",
                                            ".final.wav.tmp-" + gone, ".analysis.json.tmp-" + gone};
    // A run still going, and hidden files that are not the tool's.
    const std::vector<std::string> kept = {".final.wav.tmp-" + alive, ".notes.tmp-draft", ".hidden"};
    // Called before each command, because the first one removes the stale files and the second
    // needs some to find.
    auto plant = [&] {
        for (const auto& name : stale) WriteText(round / name, "partial");
        for (const auto& name : kept) WriteText(round / name, "keep");
    };
    // Looks at both lists. Removing every hidden file would pass the first loop and fail the
    // second.
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        for (const auto& name : stale) EXPECT_FALSE(fs::exists(round / name)) << name;
        for (const auto& name : kept) EXPECT_TRUE(fs::exists(round / name)) << name;
    };
    plant();
    // Assemble goes first because it needs the three solves, and a new analysis in the same folder
    // drops the old ones.
    ASSERT_EQ(Cli("assemble " + Quote(round) + " --seed 1").status, 0);
    check("assemble");
    plant();
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(round)).status, 0);
    check("analyze --out");
}

// The same option is tried before the command, after the phrase and between the two, and must act
// the same in each place.
TEST(CliCommandLine, OptionsWorkOnEitherSideOfTheCommand) {
    const fs::path phrase = Audio("three");
    for (const std::string& args :
         {"--verbose analyze " + Quote(phrase), "analyze " + Quote(phrase) + " --verbose",
          "analyze --verbose " + Quote(phrase)}) {
        SCOPED_TRACE(args);
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The log line is looked for on standard error and the result on standard output, so
        // verbose text must not replace or displace the result.
        EXPECT_NE(run.err.find("[info] Read"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("slices: 3"), std::string::npos) << run.out;
    }
    for (const std::string& args : {"--json analyze " + Quote(phrase), "analyze " + Quote(phrase) + " --json",
                                    "analyze --json=" + Quote(phrase)}) {
        SCOPED_TRACE(args);
        const auto run = Cli(args);
        // Tells the third form from the two valid ones by its text, as it alone must fail.
        if (args.find("--json=") != std::string::npos) {
            // A flag takes no value.
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("--json takes no value"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole of standard output must parse, so one stray line beside the JSON would fail
        // here.
        EXPECT_TRUE(Json::parse(run.out, nullptr, false).is_object()) << run.out;
    }
    // The folder "o" does not exist yet, so this also shows that analyze creates it. The value is
    // joined to the option by an equals sign here.
    const fs::path out = testenv::FreshDir("eq") / "o";
    EXPECT_EQ(Cli("analyze --segment-length=2 --out=" + Quote(out) + " " + Quote(phrase)).status, 0);
    EXPECT_TRUE(fs::exists(out / "analysis.json"));
}

// Unlike bad input, a mistake in the command line prints more than one line: the message comes
// first and the fitting usage follows.
TEST(CliCommandLine, MistakesGetTheirLineAndTheUsage) {
    const fs::path phrase = Audio("three");
    struct Case {
        std::string args, says, usage;
    };
    // The usage is that of the command when one was recognised, even if the wrong option stands
    // before it, and the general one otherwise. The folder "d" need not exist, since these
    // mistakes are found before any file is opened. In "--seed -5" the -5 is taken as the value,
    // not as another option.
    const Case cases[] = {
        {"--bogus", "unknown option --bogus", "Usage: talomir-cli [OPTIONS] COMMAND"},
        {"analyze " + Quote(phrase) + " --bogus", "unknown option --bogus",
         "Usage: talomir-cli analyze PHRASE"},
        {"--bogus analyze " + Quote(phrase), "unknown option --bogus", "Usage: talomir-cli analyze PHRASE"},
        {"solve d 0 x --seed 3", "unknown option --seed for solve", "Usage: talomir-cli solve DIR INDEX"},
        {"", "a command is required", "Usage: talomir-cli [OPTIONS] COMMAND"},
        {"frobnicate", "unknown command 'frobnicate'", "Usage: talomir-cli [OPTIONS] COMMAND"},
        {"help frobnicate", "unknown command 'frobnicate'", "Usage: talomir-cli [OPTIONS] COMMAND"},
        {"analyze", "analyze needs PHRASE", "Usage: talomir-cli analyze PHRASE"},
        {"solve d 0", "solve needs IMITATION", "Usage: talomir-cli solve"},
        {"solve d zero x", "INDEX must be a whole number", "Usage: talomir-cli solve"},
        {"assemble d e", "unexpected argument 'e'", "Usage: talomir-cli assemble DIR"},
        {"analyze " + Quote(phrase) + " --segment-length abc", "--segment-length needs a number",
         "Usage: talomir-cli analyze"},
        {"analyze " + Quote(phrase) + " --out", "option --out needs a value", "Usage: talomir-cli analyze"},
        {"assemble d --seed -5", "--seed needs a whole number", "Usage: talomir-cli assemble"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to be the first thing printed.
        EXPECT_EQ(run.err.rfind("talomir-cli: " + c.says, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Help is a success, whichever way it is asked for: status 0, all text on standard output and
// nothing on standard error.
TEST(CliCommandLine, HelpStatesTheLimitsAndTheExitStatus) {
    // Each of these forms must show the limits and the exit statuses, so the help of a single
    // command includes them too.
    for (const std::string args : {"--help", "help", "-h", "help analyze", "solve --help", "assemble -h"}) {
        SCOPED_TRACE(args);
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const char* says : {"Usage: talomir-cli", "more than 0.5 s and at most 30 s",
                                 "1 s with the default slice length", "longest solve         10 s", "0  done",
                                 "1  bad input", "2  the recording or the imitation was refused"})
            EXPECT_NE(run.out.find(says), std::string::npos) << says << "\n" << run.out;
    }
    // These two look for text that belongs to one page: the options of analyze, and the help
    // command in the general list.
    EXPECT_NE(Cli("help analyze").out.find("--segment-length S"), std::string::npos);
    EXPECT_NE(Cli("help").out.find("help [COMMAND]"), std::string::npos);
}
