// The round's picture (--picture), read back from its PNG: its size, the slice lines at the columns the
// analysis gives, the pauses shaded, the final under the original, a refusal's picture, the options'
// errors, and the stars of the drawing interface.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "CliSupport.h"
#include "cli/Picture.h"
#include "cli/picture/PictureLayout.h"
#include "support/TestEnv.h"

using clitest::Audio;
using clitest::Cli;
using clitest::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Near() unpacks these as 0xRRGGBB. They lie far apart in at least one channel (gold and pink
// differ by 132 in green, cyan and the other two by 199 in red), so even the widest tolerance used
// here, 30, cannot take one for another.
constexpr uint32_t kGold = 0xFFD34D, kPink = 0xFF4FA3, kCyan = 0x38E1FF;

struct Rgb {
    int r = 0, g = 0, b = 0;
    // A plain sum from 0 to 765, enough to tell a darker background from a lighter one.
    int Light() const { return r + g + b; }
};

// Three bytes per pixel, row after row without padding. The default, 0 by 0 and empty, is also
// what a failed read gives.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const {
        // Widened to size_t before multiplying. Nothing checks the range, so x must stay below
        // width and y below height. At width 1600 the pixel (2, 1) starts at byte 3 * (1600 + 2) =
        // 4806.
        const size_t i = 3 * (size_t(y) * size_t(width) + size_t(x));
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// A file that cannot be read is recorded as a failure without ending the test, since a function
// that returns a value cannot use ASSERT. Tests that go on to look at single pixels therefore
// assert the size first.
Image ReadPng(const fs::path& path) {
    Image image;
    int channels = 0;
    // The final 3 makes stb_image deliver red, green and blue whatever the file holds; `channels`
    // receives the file's own count and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << "cannot read " << path << ": " << stbi_failure_reason();
        return {};
    }
    image.rgb.assign(data, data + 3 * size_t(image.width) * size_t(image.height));
    stbi_image_free(data);
    return image;
}

// All three channels must be within the tolerance, each on its own. For gold's green, 211, the
// default of 12 accepts 199 to 223.
bool Near(Rgb p, uint32_t hex, int tolerance = 12) {
    return std::abs(p.r - int(hex >> 16 & 0xFF)) <= tolerance &&
           std::abs(p.g - int(hex >> 8 & 0xFF)) <= tolerance && std::abs(p.b - int(hex & 0xFF)) <= tolerance;
}

// The columns of a row that show the slice lines' gold.
std::set<int> GoldColumns(const Image& image, int row) {
    // An ordered set, so comparing it with the expected columns catches missing and extra lines
    // alike, and its ends are the leftmost and rightmost line.
    std::set<int> columns;
    for (int x = 0; x < image.width; ++x)
        if (Near(image.At(x, row), kGold)) columns.insert(x);
    return columns;
}

// Where the boundaries of these [from, to) sample ranges fall on an axis `scale` samples long.
std::set<int> BoundaryColumns(const picture::Layout& l, const std::vector<std::pair<long, long>>& ranges,
                              long scale) {
    // Two boundaries that land in the same column count once, just as they show as one line in the
    // picture.
    std::set<int> columns;
    for (const auto& [from, to] : ranges) {
        columns.insert(picture::SampleColumn(l, from, scale));
        columns.insert(picture::SampleColumn(l, to, scale));
    }
    return columns;
}

// With exceptions off, a missing or malformed file gives a discarded value instead of throwing.
Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in, nullptr, false);
}

// Keeps the order of the analysis, so ranges[i] belongs to slice i and the gap between
// ranges[i].second and ranges[i + 1].first is the pause after it.
std::vector<std::pair<long, long>> SliceRanges(const Json& analysis) {
    std::vector<std::pair<long, long>> ranges;
    for (const Json& s : analysis["slices"])
        ranges.emplace_back(s["sliceFrom"].get<long>(), s["sliceTo"].get<long>());
    return ranges;
}

// Counts over the full width in rows top to bottom - 1. The tolerance is twice Near()'s default,
// so pixels slightly blended at an edge still count.
int CountNear(const Image& image, uint32_t hex, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) n += Near(image.At(x, y), hex, 24);
    return n;
}

// The mean over columns from to to - 1. The max keeps an empty or reversed range from dividing by
// zero; it gives 0.
double MeanLight(const Image& image, int row, int from, int to) {
    double sum = 0;
    for (int x = from; x < to; ++x) sum += image.At(x, row).Light();
    return sum / std::max(1, to - from);
}

}  // namespace

TEST(CliPicture, AnalyzeDrawsEverySliceBoundaryAtTheColumnOfItsSampleAndShadesThePauses) {
    const fs::path dir = testenv::FreshDir("picture");
    auto run = Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir) + " --picture");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("picture: "), std::string::npos) << run.out;
    const Json a = ReadJson(dir / "analysis.json");
    const Image image = ReadPng(dir / "round.png");
    // Asserted, not expected: the pixel reads below take these dimensions for granted.
    ASSERT_EQ(image.width, 1600);
    ASSERT_EQ(image.height, 500);

    // One strip and no row of stars. The columns are worked out with the layout's own functions,
    // so the test follows the layout if its margins change.
    const picture::Layout l = picture::LayOut(1600, 500, 1, false);
    const picture::Band plot = l.strips[0].plot;
    const auto ranges = SliceRanges(a);
    ASSERT_EQ(ranges.size(), 3u);
    const long scale = a["originalSamples"].get<long>();
    const std::set<int> expected = BoundaryColumns(l, ranges, scale);
    // Slice 0 starts near the left of the axis and the last slice ends near its right.
    EXPECT_LT(*expected.begin() - l.plotLeft, l.PlotWidth() / 20);
    EXPECT_GT(*expected.rbegin(), l.plotRight - l.PlotWidth() / 20);
    // Rows near the plot's top, in its middle (over the waveform) and at its bottom (under the envelope
    // at its floor): gold exactly where a boundary falls.
    for (int row : {plot.top + 2, plot.Middle(), plot.bottom - 3})
        EXPECT_EQ(GoldColumns(image, row), expected) << "row " << row;

    // The pause after the first group is shaded darker than the speech on either side of it.
    const int pauseFrom = picture::SampleColumn(l, ranges[0].second, scale) + 3;
    // The insets of 3 and 2 columns keep the gold lines at both ends of the pause out of its mean.
    const int pauseTo = picture::SampleColumn(l, ranges[1].first, scale) - 2;
    // A pause only a few columns wide would make the comparison of means worthless.
    ASSERT_GT(pauseTo - pauseFrom, 20);
    const int row = plot.top + 2;
    const double pause = MeanLight(image, row, pauseFrom, pauseTo);
    const int slice0 = picture::SampleColumn(l, ranges[0].first, scale) + 3;
    const int slice1 = picture::SampleColumn(l, ranges[1].second, scale) - 3;
    // The 6 steps back over the boundary line as well. With the pause between columns 500 and 700,
    // pauseFrom is 503 and the speech before it is measured up to 496; pauseTo is 698 and the
    // speech after it starts at 704. The pause must be darker by more than 10 of the 765 steps.
    EXPECT_LT(pause, MeanLight(image, row, slice0, pauseFrom - 6) - 10);
    EXPECT_LT(pause, MeanLight(image, row, pauseTo + 6, slice1) - 10);
    // The waveform is the original's cyan.
    EXPECT_GT(CountNear(image, kCyan, plot.top, plot.bottom), 1000);
}

// A refusal ends with status 2, apart from the status 1 of wrong options, and still leaves a
// picture of the size asked for.
TEST(CliPicture, RefusedRecordingsGetTheirPictureWithTheReasonOnIt) {
    for (const char* name : {"short", "silence"}) {
        const fs::path dir = testenv::FreshDir(name) / "round";
        auto run = Cli("analyze " + Quote(Audio(name)) + " --out " + Quote(dir) +
                       " --picture --picture-size 800x360");
        // Expectations rather than assertions, so that a failure with one recording does not hide
        // the result of the other. An unreadable picture has height 0, which leaves the count
        // below with no rows to visit.
        EXPECT_EQ(run.status, 2) << name << ": " << run.err;
        const Image image = ReadPng(dir / "round.png");
        EXPECT_EQ(image.width, 800) << name;
        EXPECT_EQ(image.height, 360) << name;
        // The reason's first line is written in pink across the middle; nothing else of the analysis is
        // written.
        EXPECT_GT(CountNear(image, kPink, image.height / 3, 2 * image.height / 3), 100) << name;
        EXPECT_FALSE(fs::exists(dir / "analysis.json")) << name;
        EXPECT_FALSE(fs::exists(dir / "original.wav")) << name;
    }
}

TEST(CliPicture, PictureOptionsAndTheirErrors) {
    const fs::path dir = testenv::FreshDir("options");
    const fs::path elsewhere = dir / "elsewhere.png";
    // --picture FILE.png with --json: the picture at its size, standard output still one JSON object.
    auto json = Cli("analyze " + Quote(Audio("three")) + " --json --picture " + Quote(elsewhere) +
                    " --picture-size 900x400");
    ASSERT_EQ(json.status, 0) << json.err;
    // The parser accepts nothing after the object, so a stray "picture: " line on standard output
    // would fail here.
    EXPECT_FALSE(Json::parse(json.out, nullptr, false).is_discarded()) << json.out;
    const Image image = ReadPng(elsewhere);
    EXPECT_EQ(image.width, 900);
    EXPECT_EQ(image.height, 400);
    // At the smallest size the title is cut to fit, at a whole character ("·" is two bytes).
    const fs::path small = dir / "small.png";
    auto tiny =
        Cli("analyze " + Quote(Audio("three")) + " --picture " + Quote(small) + " --picture-size 480x300");
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_EQ(ReadPng(small).width, 480);

    const fs::path keep = dir / "keep.wav";
    // A real recording under a name that does not end in .png; its size, taken before the runs,
    // shows afterwards whether it was touched.
    fs::copy_file(Audio("three"), keep);
    const auto keptSize = fs::file_size(keep);
    // `args` follows the recording on the command line; `says` must appear in the error output.
    struct Case {
        std::string args;
        std::string says;
    };
    // In order: a picture with neither a file nor a folder to go to, a file name without .png, a
    // size that is too small, a size that is no size, and a size without a picture.
    const Case cases[] = {
        {"--picture", "--out"},
        {"--picture " + Quote(keep), ".png"},
        {"--out " + Quote(dir / "o") + " --picture --picture-size 10x10", "--picture-size"},
        {"--out " + Quote(dir / "o") + " --picture --picture-size wide", "--picture-size"},
        {"--out " + Quote(dir / "o") + " --picture-size 900x400", "needs --picture"},
    };
    for (const Case& c : cases) {
        auto run = Cli("analyze " + Quote(Audio("three")) + " " + c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    }
    EXPECT_EQ(fs::file_size(keep), keptSize) << "a file that is not a PNG is never written over";
    // Three of the cases name this folder, so its absence shows that the options are checked
    // before anything is created.
    EXPECT_FALSE(fs::exists(dir / "o"));
}

// The second run analyses another recording into the same folder. A picture left from the first
// would then show a round that the folder no longer holds.
TEST(CliPicture, AnAnalysisWithoutPictureRemovesTheOldOneOfItsFolder) {
    const fs::path dir = testenv::FreshDir("stale");
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir) + " --picture").status, 0);
    // Without this the last check would also pass if no picture had ever been drawn.
    ASSERT_TRUE(fs::exists(dir / "round.png"));
    ASSERT_EQ(Cli("analyze " + Quote(Audio("padded")) + " --out " + Quote(dir)).status, 0);
    EXPECT_FALSE(fs::exists(dir / "round.png"));
}

// The expected place of each solve in the final is rebuilt here from the lengths of the solve
// files and the pauses of the analysis, then compared with the lines drawn in the lower strip.
TEST(CliPicture, AssembleDrawsTheFinalUnderTheOriginalWithEachSolveBelowItsSlice) {
    const fs::path dir = testenv::FreshDir("assemble");
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    const Json a = ReadJson(dir / "analysis.json");
    const auto slices = SliceRanges(a);
    std::vector<std::pair<long, long>> solves;
    // The running position in the final, in samples. If the first solve has 1000 samples and its
    // pauseRight is 300, it covers [0, 1000) and the second starts at 1300.
    long at = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        ASSERT_EQ(
            Cli("solve " + Quote(dir) + " " + std::to_string(i) + " " + Quote(Audio("imitation"))).status, 0);
        // Room for the longest possible name: 6 characters, up to 20 digits, 4 for the extension
        // and the closing zero make 31.
        char name[32];
        std::snprintf(name, sizeof name, "solve_%02zu.wav", i);
        const long length = clitest::SoxSamples(dir / name);
        solves.emplace_back(at, at + length);
        // The pause after the last slice is added too, so after the loop this is the length of the
        // whole final.
        at += length + a["slices"][i]["pauseRight"].get<long>();
    }
    auto run = Cli("assemble " + Quote(dir) + " --seed 3 --picture");
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = ReadPng(dir / "round.png");
    ASSERT_EQ(image.width, 1600);
    ASSERT_EQ(image.height, 500);
    // Both strips share one axis, as long as the longer of the two.
    const long scale = std::max(a["originalSamples"].get<long>(), at);
    const picture::Layout l = picture::LayOut(1600, 500, 2, false);
    // Each strip has its own boundaries but the same scale; using each strip's own length would
    // shift the lines of the shorter one.
    EXPECT_EQ(GoldColumns(image, l.strips[0].plot.Middle()), BoundaryColumns(l, slices, scale));
    EXPECT_EQ(GoldColumns(image, l.strips[1].plot.Middle()), BoundaryColumns(l, solves, scale));
    // The original in cyan above, the final in pink below.
    EXPECT_GT(CountNear(image, kCyan, l.strips[0].plot.top, l.strips[0].plot.bottom), 500);
    EXPECT_GT(CountNear(image, kPink, l.strips[1].plot.top + 20, l.strips[1].plot.bottom), 500);
    // Exactly none: a single cyan pixel here would mean that the original was drawn into the
    // final's strip.
    EXPECT_EQ(CountNear(image, kCyan, l.strips[1].plot.top + 20, l.strips[1].plot.bottom), 0);
}

// The tool is copied to a folder by itself, so that its drawing module does not lie beside it. An
// analysis must still succeed there, and only a request for a picture may fail, naming the module
// it lacks.
TEST(CliPicture, TheToolRunsWithoutItsDrawingModuleUntilAPictureIsAsked) {
    const fs::path dir = testenv::FreshDir("alone");
    const fs::path tool = dir / "talomir-cli";
    fs::copy_file(testenv::BinaryDir() / "talomir-cli", tool);
    const fs::path listing = dir / "needed.txt";
    // readelf -d prints the dynamic section, which names the libraries the loader needs at start.
    // The output goes to a file because only the status of the command is checked here.
    ASSERT_EQ(testenv::Shell("readelf -d " + Quote(tool) + " > " + Quote(listing)), 0);
    std::ifstream in(listing);
    // The dot in "libz." limits that entry to zlib itself; a name such as libzstd does not match.
    for (std::string line; std::getline(in, line);)
        for (const char* lib : {"libcairo", "libfreetype", "libpng", "libfontconfig", "libz."})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;

    const std::string analyze =
        Quote(tool) + " analyze " + Quote(Audio("three")) + " --out " + Quote(dir / "round");
    EXPECT_EQ(testenv::Shell(analyze + " >/dev/null 2>&1"), 0);
    EXPECT_TRUE(fs::exists(dir / "round" / "analysis.json"));
    // Standard output is dropped and only the error output is kept, so the module's name must
    // appear among the errors.
    EXPECT_EQ(testenv::Shell(analyze + " --picture >/dev/null 2>" + Quote(dir / "err")), 1);
    std::ifstream err(dir / "err");
    const std::string says((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(says.find("libtalomir-picture.so"), std::string::npos) << says;
    EXPECT_FALSE(fs::exists(dir / "round" / "round.png"));
    // The analysis itself was still written, whole.
    EXPECT_TRUE(fs::exists(dir / "round" / "analysis.json"));
}

// The drawing interface itself: stars (0 to 3) over the slices that have a score, none over the others.
TEST(RoundPicture, StarsStandOverTheScoredSlicesOnly) {
    // This test draws inside its own process and not through the tool, so the module's file is
    // named here, before the drawing call. The last argument replaces a value already set.
    setenv("TALOMIR_PICTURE_MODULE", TALOMIR_PICTURE_MODULE_FILE, 1);
    // 132300 samples, exactly four slices of 33075.
    std::vector<float> samples(22050 * 6);
    // A repeatable waveform without a random generator: the remainders run through 0 to 199 in
    // scattered order, giving values from -0.15 to just under 0.15. For i = 1 the remainder is 119
    // and the sample 0.0285.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * float((i * 7919) % 200) / 200.f - 0.15f;
    cli::RoundPicture p;
    p.title = "stars";
    cli::PictureStrip strip;
    strip.samples = samples;
    // The slices touch, with no pauses between them, and start with -1, the value for a slice
    // without a score.
    for (int64_t k = 0; k < 4; ++k) strip.slices.push_back({k * 33075, (k + 1) * 33075, -1});
    p.strips.push_back(strip);
    // No score (-1) and a score of zero stars are different inputs, but neither may leave gold in
    // the band.
    const int stars[] = {3, -1, 0, 1};
    cli::SetSliceStars(p, stars);
    cli::PictureTarget target;
    target.wanted = true;
    target.path = testenv::FreshDir("stars") / "stars.png";
    std::string error;
    ASSERT_TRUE(cli::WriteRoundPicture(p, target, error)) << error;
    const Image image = ReadPng(target.path);
    // The target's size was left at its default, which this layout takes to be 1600 by 500. The
    // last argument asks for the row of stars.
    const picture::Layout l = picture::LayOut(1600, 500, 1, true);
    const picture::Band band = l.strips[0].stars;
    // In an empty band the two checks for zero gold would pass without looking at anything.
    ASSERT_GT(band.Height(), 0);
    auto goldIn = [&](int slice) {
        int n = 0;
        // Two columns are left out at each end so that gold from a slice line is not counted as a
        // star.
        const int from = picture::SampleColumn(l, slice * 33075, int64_t(samples.size())) + 2;
        const int to = picture::SampleColumn(l, (slice + 1) * 33075, int64_t(samples.size())) - 2;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = from; x < to; ++x) n += Near(image.At(x, y), kGold, 30);
        return n;
    };
    const int three = goldIn(0), none = goldIn(1), zero = goldIn(2), one = goldIn(3);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(zero, 0);
    EXPECT_GT(one, 20);
    // Three stars should show about three times the gold of one; asking for more than twice leaves
    // room for blended edges.
    EXPECT_GT(three, 2 * one);
}

TEST(CliPicture, ScoreRedrawsThePictureWithEachScoredSliceItsStars) {
    const fs::path dir = testenv::FreshDir("score") / "r";
    ASSERT_EQ(Cli("analyze " + Quote(Audio("three")) + " --out " + Quote(dir)).status, 0);
    // Slice 0 imitated by itself (three stars); slice 1 left without a solve.
    ASSERT_EQ(Cli("solve " + Quote(dir) + " 0 " + Quote(dir / "slice_00.wav")).status, 0);
    auto run = Cli("score " + Quote(dir) + " --json --picture");
    ASSERT_EQ(run.status, 0) << run.err;
    // The scores must be the only thing on standard output, even when a picture is drawn in the
    // same run.
    const Json scores = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(scores.is_discarded()) << run.out;
    // The score itself is settled first, so a failure further down concerns the drawing alone.
    ASSERT_EQ(scores["slices"][0]["stars"], 3);
    const Json a = ReadJson(dir / "analysis.json");
    const auto ranges = SliceRanges(a);
    // The analysis above ran without --picture, so this file can only come from the score run.
    const Image image = ReadPng(dir / "round.png");
    ASSERT_EQ(image.width, 1600);
    // One strip, since no final has been assembled, but with the row of stars.
    const picture::Layout l = picture::LayOut(1600, 500, 1, true);
    const picture::Band band = l.strips[0].stars;
    const long scale = a["originalSamples"].get<long>();
    // Counts pixels near the colour in the star band over one slice, with both ends drawn in by
    // two columns to stay clear of the slice lines.
    auto starPixels = [&](size_t slice, uint32_t colour, int tolerance) {
        int n = 0;
        const int from = picture::SampleColumn(l, ranges[slice].first, scale) + 2;
        const int to = picture::SampleColumn(l, ranges[slice].second, scale) - 2;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = from; x < to; ++x) n += Near(image.At(x, y), colour, tolerance);
        return n;
    };
    EXPECT_GT(starPixels(0, kGold, 30), 60);
    EXPECT_EQ(starPixels(1, kGold, 30), 0);
    // The slice lines still stand where the analysis puts them.
    EXPECT_EQ(GoldColumns(image, l.strips[0].plot.Middle()), BoundaryColumns(l, ranges, scale));
}

TEST(RoundPicture, TextsThatAreNotUtf8GetTheirBadBytesReplaced) {
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        std::string text, drawn;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\xA4",
         "caf\xC3\xA9 \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\xA4"},
        {"caf\xE9.wav", "caf" + bad + ".wav"},        // Latin-1
        {"\xC3", bad},                                // cut short
        {"\xC0\xAF", bad + bad},                      // overlong
        {"\xED\xA0\x80", bad + bad + bad},            // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // above U+10FFFF
        {"\xE2\x82", bad + bad},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::ValidUtf8(c.text), c.drawn) << c.text;
}

TEST(CliPicture, AFileOrFolderNameThatIsNotUtf8StillGetsItsPicture) {
    const fs::path dir = testenv::FreshDir("latin1");
    const fs::path phrase = dir / "caf\xE9.wav";
    fs::copy_file(Audio("three"), phrase);
    const fs::path round = dir / "r\xE9";
    auto analyze = Cli("analyze " + Quote(phrase) + " --out " + Quote(round) + " --picture");
    ASSERT_EQ(analyze.status, 0) << analyze.err;
    EXPECT_GT(ReadPng(round / "round.png").width, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            Cli("solve " + Quote(round) + " " + std::to_string(i) + " " + Quote(Audio("imitation"))).status,
            0);
    fs::remove(round / "round.png");
    for (const std::string command : {"assemble --seed 1", "score"}) {
        SCOPED_TRACE(command);
        auto run = Cli(command + " " + Quote(round) + " --picture");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_GT(ReadPng(round / "round.png").width, 0);
        fs::remove(round / "round.png");
    }
}
