#include "platform/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace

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
