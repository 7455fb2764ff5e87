#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Log.h"
#include "storage/SavWav.h"
#include "support/TestEnv.h"

namespace {

// Assembles the number from little-endian bytes, independent of the machine's byte order: 0x22
// 0x56 0x00 0x00 gives 0x5622 = 22050. Callers check the size first, since the indexing does not.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// A file that cannot be opened gives an empty vector, so it shows up as a size or content
// mismatch. Binary mode and the stream buffer iterator keep every byte, whitespace included.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(WavImage, MonoClipGivesTheDocumentedHeader) {
    const int N = 1234;
    auto clip = AudioClip::Create("c", N, 1, 22050);
    auto b = SavWav::ConvertToWavBytes(*clip);
    ASSERT_EQ(b.size(), size_t(44 + 2 * N));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: 44 + 2468 - 8 = 2504.
    EXPECT_EQ(U32(b, 4), uint32_t(36 + 2 * N));
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1);
    EXPECT_EQ(U16(b, 22), 1);
    EXPECT_EQ(U32(b, 24), 22050u);
    // Bytes per second: 22050 frames * 1 channel * 2 bytes. The field at 32 is the bytes per
    // frame, the one at 34 the bits per value.
    EXPECT_EQ(U32(b, 28), 44100u);
    EXPECT_EQ(U16(b, 32), 2);
    EXPECT_EQ(U16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(U32(b, 40), uint32_t(2 * N));
}

TEST(WavImage, NoSamplesGiveTheBareHeader) {
    auto h = SavWav::Header(1, 22050, 0);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(U32(h, 4), 36u);
    EXPECT_EQ(U32(h, 40), 0u);
}

TEST(WavImage, ConvertsValuesByTruncationAndClampsBeyondFullScale) {
    struct Case {
        float value;
        uint8_t lo, hi;
    };
    // Values are scaled by 32767 and cut toward zero: 0.5 gives 16383.5, so 16383 = 0x3FFF, and
    // -0.99999 gives -32766 = 0x8002. Full scale is symmetric, so -1 becomes -32767 = 0x8001 and
    // 0x8000 is not reached. Huge finite values are clamped, while NaN and infinity become 0.
    const Case cases[] = {
        {1.0f, 0xFF, 0x7F}, {-1.0f, 0x01, 0x80},     {0.5f, 0xFF, 0x3F},  {0.00001f, 0x00, 0x00},
        {1.5f, 0xFF, 0x7F}, {-1.5f, 0x01, 0x80},     {1e30f, 0xFF, 0x7F}, {NAN, 0x00, 0x00},
        {INFINITY, 0, 0},   {-0.99999f, 0x02, 0x80},
    };
    std::vector<float> values;
    for (const Case& c : cases) values.push_back(c.value);
    auto clip = AudioClip::FromSamples("c", values, 22050);
    auto bytes = SavWav::ConvertToBytes(*clip);
    ASSERT_EQ(bytes.size(), 2 * values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(bytes[2 * i], cases[i].lo) << values[i];
        EXPECT_EQ(bytes[2 * i + 1], cases[i].hi) << values[i];
    }
}

TEST(WavImage, StereoValuesKeepTheirInterleavedOrder) {
    auto clip = AudioClip::Create("c", 2, 2, 48000);
    // Two frames of two channels, in the order left 0, right 0, left 1, right 1.
    std::vector<float> v{0.5f, -0.5f, 1.f, 0.f};
    clip->SetData(v, 0);
    auto b = SavWav::ConvertToWavBytes(*clip);
    EXPECT_EQ(U16(b, 22), 2);
    EXPECT_EQ(U32(b, 28), 192000u);
    EXPECT_EQ(U16(b, 32), 4);
    EXPECT_EQ(int16_t(U16(b, 44)), 16383);
    // The cast restores the sign: -16383 is stored as 0xC001, which U16 returns as 49153.
    EXPECT_EQ(int16_t(U16(b, 46)), -16383);
    EXPECT_EQ(int16_t(U16(b, 48)), 32767);
}

TEST(WavFile, WriterGivesTheSameBytesAsTheImageInTheDataFolder) {
    LogCapture log;
    std::vector<float> v(5000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(float(i) * 0.01f) * 0.8f;
    auto clip = AudioClip::FromSamples("c", v, 22050);
    // The name has no ending, so Save adds .wav; nothing in this test creates the Takes folder, so
    // that is left to Save too.
    ASSERT_TRUE(SavWav::Save("Takes/Original_1", *clip));
    const auto path = SavWav::DataFolder() / "Takes" / "Original_1.wav";
    EXPECT_EQ(SavWav::DataFolder(), std::filesystem::path(getenv("XDG_DATA_HOME")) / "talomir");
    EXPECT_TRUE(log.Contains(LogLevel::Info, path.string()));
    EXPECT_EQ(ReadFile(path), SavWav::ConvertToWavBytes(*clip));
}

// The data folder follows the XDG rule the game's other data files follow: a relative XDG_DATA_HOME is
// ignored, as if unset.
TEST(WavFile, DataFolderIgnoresARelativeXdgDataHome) {
    const std::string kept = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "relative/data", 1);
    const auto folder = SavWav::DataFolder();
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
    EXPECT_EQ(folder, std::filesystem::path(home) / ".local/share/talomir");
}

TEST(WavFile, NameEndingInWavInAnyCaseKeepsItsName) {
    auto clip = AudioClip::Create("c", 10, 1, 22050);
    ASSERT_TRUE(SavWav::Save("Test.WAV", *clip));
    EXPECT_TRUE(std::filesystem::exists(SavWav::DataFolder() / "Test.WAV"));
    // An ending compared case-sensitively would have produced this second name.
    EXPECT_FALSE(std::filesystem::exists(SavWav::DataFolder() / "Test.WAV.wav"));
}

TEST(WavFile, UnwritableFolderIsReportedAsFailure) {
    LogCapture log;
    const auto dir = testenv::FreshDir("blocked");
    const auto blocker = dir / "file";
    std::ofstream(blocker) << "x";
    // Copied into a string before the variable changes, because setenv may invalidate the pointer
    // that getenv returned.
    const std::string saved = getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);  // the data folder would have to live inside a file
    auto clip = AudioClip::Create("c", 10, 1, 22050);
    EXPECT_FALSE(SavWav::Save("x", *clip));
    // Later tests in the same process save under this folder as well.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SavWav.Save"));
}

TEST(WavFile, HeaderChunkSizeFollowsTheFileLength) {
    const auto path = testenv::FreshDir("hdr") / "a.wav";
    auto clip = AudioClip::Create("c", 100, 1, 22050);
    auto file = SavWav::CreateEmpty(path);
    ASSERT_TRUE(file.is_open());
    // The samples go in before the header, so that the header can take its size from the finished
    // length: 44 + 200 = 244 bytes, less 8 gives 236.
    ASSERT_TRUE(SavWav::ConvertAndWrite(file, *clip));
    ASSERT_TRUE(SavWav::WriteHeader(file, *clip));
    // Closing flushes the stream; without it ReadFile could see a shorter file.
    file.close();
    auto b = ReadFile(path);
    ASSERT_EQ(b.size(), 244u);
    EXPECT_EQ(U32(b, 4), 236u);
}

TEST(TrimSilence, KeepsTheValuesBetweenTheFirstAndLastLoudOnes) {
    auto clip = SavWav::TrimSilence(std::vector<float>{0, 0, 0.5f, 0.2f, 0, 0}, 0.1f, 1, 22050);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "TempClip");
    EXPECT_EQ(clip->GetAll(), (std::vector<float>{0.5f, 0.2f}));
    // With the minimum raised to 0.3 the trailing 0.2 counts as silence too, leaving one value.
    auto again = SavWav::TrimSilence(*clip, 0.3f);
    EXPECT_EQ(again->GetAll(), (std::vector<float>{0.5f}));
}

TEST(TrimSilence, KeepsWholeFramesOfSeveralChannels) {
    // Frames (L, R): (0, 0) (0, 0.5) (0.4, 0) (0, 0); the right value of frame 1 opens it, the left of
    // frame 2 closes it.
    auto clip =
        SavWav::TrimSilence(std::vector<float>{0, 0, 0, 0.5f, 0.4f, 0, 0, 0}, 0.1f, 2, 44100, false, true);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_TRUE(clip->stream());
    // Trimming by single values would give 0.5, 0.4 and swap the channels; whole frames keep the
    // quiet partner of each loud value.
    EXPECT_EQ(clip->GetAll(), (std::vector<float>{0, 0.5f, 0.4f, 0}));
}

TEST(TrimSilence, NothingAboveTheMinimumGivesOneSilentFrame) {
    LogCapture log;
    auto clip = SavWav::TrimSilence(std::vector<float>{0, 0.05f, 0}, 0.1f, 1, 22050);
    ASSERT_TRUE(clip);
    // The result is a usable clip of one zero value instead of an empty or null one, and the log
    // tells the two outcomes apart.
    EXPECT_EQ(clip->samples(), 1);
    EXPECT_EQ(clip->GetAll(), std::vector<float>{0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "TrimSilence"));
}
