#include "platform/AudioFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>

#include "support/TestEnv.h"

namespace {

std::string Sox(const std::filesystem::path& dir, const std::string& name, const std::string& spec) {
    const std::string path = (dir / name).string();
    EXPECT_EQ(testenv::Shell("sox -n " + spec.substr(0, spec.find('|')) + " '" + path + "' " +
                             spec.substr(spec.find('|') + 1)),
              0)
        << spec;
    return path;
}

// A mono 16-bit WAV at 22050 Hz holding `values`; `dataBytes` is what its header says the data holds.
void WriteWav16(const std::filesystem::path& path, const std::vector<int16_t>& values, uint32_t dataBytes) {
    std::string header = "RIFF....WAVEfmt ";
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) header.push_back(char((v >> (8 * i)) & 0xff));
    };
    put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
    header += "data";
    put(dataBytes, 4);
    const uint32_t riff = dataBytes >= 0x7FFF0000u ? dataBytes : 36 + dataBytes;
    for (int i = 0; i < 4; ++i) header[size_t(4 + i)] = char((riff >> (8 * i)) & 0xff);
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    for (const int16_t v : values) out.put(char(uint16_t(v) & 0xff)).put(char(uint16_t(v) >> 8));
}

}  // namespace

// A 16-bit file of one channel at the target rate is read as its values: each one comes out as
// value / 32768, bit for bit what the library's own float read gives, across several read blocks, when
// the header gives the length and when it carries the mark of a stream of unknown length, and for the
// start of the file only.
TEST(AudioFile, SixteenBitValuesOfOneChannelAreReadExactly) {
    const auto dir = testenv::FreshDir("audio16");
    // Every 16-bit value, in a scattered order, three times and a part: more than three blocks of 65536.
    std::vector<int16_t> values(3 * 65536 + 1234);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(int((i * 7919) % 65536) - 32768);
    const uint32_t bytes = uint32_t(2 * values.size());
    WriteWav16(dir / "known.wav", values, bytes);
    WriteWav16(dir / "streamed.wav", values, 0x7FFFF000u);
    auto expectValues = [&](const std::vector<float>& got, size_t count) {
        ASSERT_EQ(got.size(), count);
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i) {
            const float want = float(values[i]) / 32768.f;
            wrong += std::memcmp(&got[i], &want, sizeof want) != 0;
        }
        EXPECT_EQ(wrong, 0u);
    };
    for (const char* name : {"known.wav", "streamed.wav"}) {
        SCOPED_TRACE(name);
        std::vector<float> out;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono((dir / name).string(), 22050, out, error)) << error;
        expectValues(out, values.size());
        const AudioFileRead start = ReadAudioFileStart((dir / name).string(), 22050, 4.0);
        ASSERT_TRUE(start.ok()) << start.error;
        expectValues(start.samples, 4 * 22050);
    }
}

// Files longer than one read block, at several rates and channel counts: the block-by-block reading and
// conversion give the whole file, at the target rate, at its level.
TEST(AudioFile, ReadsAndConvertsLongFilesBlockByBlock) {
    const auto dir = testenv::FreshDir("audiofile");
    struct Case {
        const char* name;
        const char* spec;  // sox output options | effects
        double seconds;
    };
    const Case cases[] = {
        {"mono22k.wav", "-r 22050 -c 1 -b 16|synth 4 sine 440 vol 0.5", 4},
        {"stereo44k.flac", "-r 44100 -c 2 -b 16|synth 5 sine 440 vol 0.5", 5},
        {"mono8k.wav", "-r 8000 -c 1 -b 16|synth 3 sine 440 vol 0.5", 3},
        {"six96k.wav", "-r 96000 -c 6 -b 24|synth 2 sine 440 vol 0.5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sox(dir, c.name, c.spec);
        std::vector<float> out;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(path, 22050, out, error)) << error;
        EXPECT_NEAR(double(out.size()), c.seconds * 22050, 2);
        float peak = 0;
        for (size_t i = out.size() / 4; i < out.size() * 3 / 4; ++i) peak = std::max(peak, std::fabs(out[i]));
        EXPECT_NEAR(peak, 0.5f, 0.02f);
    }
}

TEST(AudioFile, RefusesAFileLongerThanTheLimitAndSaysItWasItsLength) {
    const auto dir = testenv::FreshDir("audiolimit");
    const std::string threeSeconds = Sox(dir, "three.wav", "-r 44100 -c 1 -b 16|synth 3 sine 300");
    struct Case {
        double limit;
        bool read;
    };
    for (const Case c : {Case{2.5, false}, Case{3.0, true}, Case{3600, true}}) {
        SCOPED_TRACE(c.limit);
        std::vector<float> out;
        std::string error;
        bool tooLong = true;
        EXPECT_EQ(ReadAudioFileMono(threeSeconds, 22050, out, error, c.limit, &tooLong), c.read) << error;
        EXPECT_EQ(tooLong, !c.read);
        EXPECT_EQ(out.empty(), !c.read);
        if (!c.read) {
            EXPECT_NE(error.find("is too long: at most 2.5 s"), std::string::npos) << error;
        }
    }
}

// A WAV written to a pipe cannot know its length: its header carries a mark instead (espeak-ng writes
// 0x7FFFF000). That is no cut file, and the whole stream is read.
TEST(AudioFile, AStreamedWavWithoutItsLengthIsReadWhole) {
    const auto dir = testenv::FreshDir("streamed");
    const std::string path = (dir / "streamed.wav").string();
    ASSERT_EQ(testenv::Shell("espeak-ng --stdout 'hello there' > '" + path + "'"), 0);
    std::vector<float> out;
    std::string error;
    ASSERT_TRUE(ReadAudioFileMono(path, 22050, out, error)) << error;
    EXPECT_EQ(out.size(), (std::filesystem::file_size(path) - 44) / 2);
}

// The start of a long file: only the frames that the seconds asked for need are decoded (within the
// converter's delay and one block), whatever the file's length, and the samples are those of a whole
// read up to the cut (a conversion is fed past the cut, so its last samples are no fade-out).
TEST(AudioFile, TheStartOfALongFileIsReadWithoutTheRest) {
    const auto dir = testenv::FreshDir("audiostart");
    struct Case {
        const char* name;
        const char* spec;  // sox output options | effects
        int rate;
        double fileSeconds;
        double seconds;  // asked for
    };
    const Case cases[] = {
        {"converted.wav", "-r 8000 -c 1 -b 16|synth 120 sine 440 vol 0.5", 8000, 120, 2},
        {"as-is.wav", "-r 22050 -c 1 -b 16|synth 60 sine 440 vol 0.5", 22050, 60, 3},
        {"stereo.flac", "-r 44100 -c 2 -b 16|synth 20 sine 440 vol 0.5", 44100, 20, 1.5},
        {"short.wav", "-r 16000 -c 1 -b 16|synth 1 sine 440 vol 0.5", 16000, 1, 2},
    };
    constexpr long long kBlockFrames = 65536, kConverterSlack = 8192;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sox(dir, c.name, c.spec);
        const AudioFileRead read = ReadAudioFileStart(path, 22050, c.seconds);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_NEAR(read.fileSeconds, c.fileSeconds, 0.01);
        const bool longer = c.fileSeconds > c.seconds;
        EXPECT_EQ(read.cut, longer);
        const double kept = std::min(c.seconds, c.fileSeconds);
        EXPECT_NEAR(double(read.samples.size()), kept * 22050, longer ? 0 : 2);
        if (longer) {
            EXPECT_LE(read.framesDecoded, (long long)(c.seconds * c.rate) + kConverterSlack + kBlockFrames);
            float tail = 0;
            for (size_t i = read.samples.size() - 200; i < read.samples.size(); ++i)
                tail = std::max(tail, std::fabs(read.samples[i]));
            EXPECT_NEAR(tail, 0.5f, 0.02f) << "the last samples fade out";
        } else {
            EXPECT_EQ(read.framesDecoded, (long long)(c.fileSeconds * c.rate));
        }
        // The same samples as a read of the whole file, up to the cut.
        std::vector<float> whole;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(path, 22050, whole, error)) << error;
        const size_t compared = read.samples.size() - (read.cut ? 2048 : 0);
        float largest = 0;
        for (size_t i = 0; i < compared; ++i)
            largest = std::max(largest, std::fabs(read.samples[i] - whole[i]));
        EXPECT_LT(largest, 1e-4f);
    }
}

// A reader told to stop (the game quits) ends between blocks and keeps nothing; a file the start reader
// cannot take is refused as the whole read refuses it, with the kind of refusal for the player's words.
TEST(AudioFile, TheStartReaderStopsWhenToldAndNamesItsRefusals) {
    const auto dir = testenv::FreshDir("audiostop");
    const std::string path = Sox(dir, "long.wav", "-r 44100 -c 1 -b 16|synth 30 sine 440");
    const std::atomic<bool> stop{true};
    const AudioFileRead stopped = ReadAudioFileStart(path, 22050, 60, &stop);
    EXPECT_EQ(stopped.problem, AudioFileProblem::Stopped);
    EXPECT_EQ(stopped.framesDecoded, 0);
    EXPECT_TRUE(stopped.samples.empty());

    std::ofstream(dir / "notes.txt") << "not audio";
    std::ofstream(dir / "empty.wav");
    std::filesystem::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    struct Case {
        const char* name;
        AudioFileProblem problem;
    };
    for (const Case c :
         {Case{"notes.txt", AudioFileProblem::NotAudio}, Case{"empty.wav", AudioFileProblem::Empty},
          Case{"folder.wav", AudioFileProblem::Folder}, Case{"fifo.wav", AudioFileProblem::NotRegular},
          Case{"missing.wav", AudioFileProblem::Missing}}) {
        SCOPED_TRACE(c.name);
        const AudioFileRead read = ReadAudioFileStart((dir / c.name).string(), 22050, 60);
        EXPECT_EQ(read.problem, c.problem) << read.error;
        EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
    }
}
