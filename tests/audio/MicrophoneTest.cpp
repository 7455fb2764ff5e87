#include "platform/Microphone.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "Signal.h"
#include "platform/AudioClock.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Permissions.h"
#include "support/TestEnv.h"
#include "util/Settings.h"

using namespace signal_test;

namespace {

// Must stay equal to the literal "-r 22050" in the sox commands, or the files would no longer
// match the capture rate.
constexpr int kRate = 22050;

// A fresh headless microphone and runtime per test; every capture ends with the test.
class MicrophoneTest : public ::testing::Test {
  protected:
    // The runtime and the log capture are members, so they already exist when the headless
    // microphone is installed here.
    void SetUp() override {
        // A value inherited from the shell would add a file entry to the device lists, which
        // several tests compare whole.
        unsetenv("TALOMIR_MIC_FILE");
        Microphone::SetFilePath("");
        mic = &HeadlessMicrophone::Install();
    }
    void TearDown() override {
        // Captures end while the runtime and the log are still alive, since members are destroyed
        // after TearDown.
        Microphone::EndAll();
        // Setting a path also cancels a file chosen with UseFileForThisRun, which would otherwise
        // take over the captures of the next test.
        Microphone::SetFilePath("");
    }

    // Points to the microphone that Install returns; the fixture does not delete it.
    HeadlessMicrophone* mic = nullptr;
    HeadlessRuntime runtime{1.f / 60.f};
    LogCapture log;
};

}  // namespace

TEST_F(MicrophoneTest, ListsTheFileMicrophoneLastWhenAFileIsSet) {
    mic->SetDevices({"USB Mic", "Built-in"});
    EXPECT_EQ(Microphone::devices(), (std::vector<std::string>{"USB Mic", "Built-in"}));

    setenv("TALOMIR_MIC_FILE", "/tmp/from-env.wav", 1);
    EXPECT_EQ(Microphone::devices().back(), "file:/tmp/from-env.wav");
    // The variable is still set at this point, so the list below shows that an explicit path
    // replaces the one from the environment instead of adding a second file entry.
    Microphone::SetFilePath("/tmp/phrase.wav");
    EXPECT_EQ(Microphone::devices(),
              (std::vector<std::string>{"USB Mic", "Built-in", "file:/tmp/phrase.wav"}));
    unsetenv("TALOMIR_MIC_FILE");
}

TEST_F(MicrophoneTest, SettingsListTheMicrophoneDevices) {
    mic->SetDevices({"A", "B"});
    EXPECT_EQ(Settings::GetMicDevices(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(MicrophoneTest, StartFailsWithAClearLineWhenThereIsNoDevice) {
    mic->SetDevices({});
    EXPECT_EQ(Microphone::Start("", true, 60, kRate), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no capture device found"));
    // Start also takes a list index; with an empty list even index 0 fails.
    EXPECT_EQ(Microphone::Start(0, true, 60, kRate), nullptr);
}

TEST_F(MicrophoneTest, StartRefusesBadRequests) {
    struct Case {
        std::string device;
        int seconds, rate;
        // Part of the error line that the refusal must log.
        const char* line;
    } cases[] = {
        {"Nobody", 2, kRate, "no capture device named 'Nobody'"},
        {"", 0, kRate, "at least 1 s"},
        {"", 2, 0, "at least 1 s"},
    };
    for (const auto& c : cases) {
        // Two cases expect the same text, so a line left over from the first would let the second
        // pass without logging anything.
        log.Clear();
        EXPECT_EQ(Microphone::Start(c.device, true, c.seconds, c.rate), nullptr) << c.line;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.line)) << c.line;
    }
    EXPECT_EQ(Microphone::Start(5, true, 2, kRate), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no capture device number 5"));
}

TEST_F(MicrophoneTest, CaptureFollowsTheVirtualClockAcrossTheWrapOfTheLoop) {
    // The feed lasts 4 s and the test captures 3 s, so no silence mixes into the samples compared.
    // Its highest index, 88199, is below 2^17 and still encodes exactly.
    mic->Feed("Headless Microphone", Counting(4 * kRate));
    auto clip = Microphone::Start("Headless Microphone", true, 2, kRate);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2 * kRate);
    EXPECT_EQ(clip->frequency(), kRate);
    EXPECT_TRUE(Microphone::IsRecording("Headless Microphone"));
    EXPECT_EQ(Microphone::GetPosition("Headless Microphone"), 0);

    runtime.StepSeconds(0.5f);
    EXPECT_EQ(Microphone::GetPosition("Headless Microphone"), kRate / 2);

    runtime.StepSeconds(2.5f);  // 3 s in: one wrap, position at 1 s
    const int position = Microphone::GetPosition("Headless Microphone");
    EXPECT_EQ(position, kRate);
    std::vector<float> copy(size_t(clip->samples()));
    ASSERT_TRUE(clip->GetData(copy, 0));
    // The whole loop is compared, with no margin for a concurrent writer. After 66150 samples in a
    // loop of 44100 the position is 22050: index 22049 holds the newest sample, 66149, and index
    // 22050 the oldest one left, 22050.
    EXPECT_EQ(CheckLoop(copy, size_t(position), copy.size(), 3 * kRate), "");
}

TEST_F(MicrophoneTest, DeliversSilenceAfterWhatWasFed) {
    mic->Feed("Headless Microphone", std::vector<float>(100, 0.5f));
    auto clip = Microphone::Start("", true, 1, kRate);
    ASSERT_TRUE(clip);
    runtime.StepSeconds(0.1f);
    std::vector<float> copy;
    int position = Microphone::Snapshot("Headless Microphone", copy);
    // About 2205 samples are due after 0.1 s, well past the 100 fed. This has to be an ASSERT,
    // because a position of 0 would make the last index below wrap round to a huge number.
    ASSERT_GT(position, 200);
    EXPECT_EQ(copy[99], 0.5f);
    EXPECT_EQ(copy[100], 0.f);
    EXPECT_EQ(copy[size_t(position) - 1], 0.f);
}

TEST_F(MicrophoneTest, CaptureWithoutLoopStopsWhenFull) {
    auto clip = Microphone::Start("", false, 1, kRate);
    ASSERT_TRUE(clip);
    runtime.StepSeconds(0.5f);
    EXPECT_TRUE(Microphone::IsRecording("Headless Microphone"));
    runtime.StepSeconds(1.f);
    EXPECT_FALSE(Microphone::IsRecording("Headless Microphone"));
    // A full capture without loop reports the buffer length, where a looping one would be back at
    // 0.
    EXPECT_EQ(Microphone::GetPosition("Headless Microphone"), kRate);
}

TEST_F(MicrophoneTest, RemovedDeviceStopsItsCaptureAndAnotherCanStart) {
    mic->SetDevices({"USB Mic", "Built-in"});
    auto clip = Microphone::Start("USB Mic", true, 2, kRate);
    ASSERT_TRUE(clip);
    runtime.StepSeconds(0.2f);
    mic->Remove("USB Mic");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'USB Mic' was removed"));
    EXPECT_FALSE(Microphone::IsRecording("USB Mic"));
    // The position stays readable after the removal; stepping the clock again shows that nothing
    // more is written.
    const int frozen = Microphone::GetPosition("USB Mic");
    runtime.StepSeconds(0.2f);
    EXPECT_EQ(Microphone::GetPosition("USB Mic"), frozen);
    EXPECT_EQ(Microphone::devices(), std::vector<std::string>{"Built-in"});

    auto again = Microphone::Start("Built-in", true, 2, kRate);
    ASSERT_TRUE(again);
    runtime.StepSeconds(0.1f);
    EXPECT_TRUE(Microphone::IsRecording("Built-in"));
    EXPECT_GT(Microphone::GetPosition("Built-in"), 0);
}

TEST_F(MicrophoneTest, StartingAgainOnADeviceRestartsItsCapture) {
    auto first = Microphone::Start("", true, 2, kRate);
    runtime.StepSeconds(0.5f);
    auto second = Microphone::Start("", true, 2, kRate);
    ASSERT_TRUE(second);
    // The first clip is still held here, so the comparison is between two clips that exist at the
    // same time.
    EXPECT_NE(first, second);
    EXPECT_EQ(Microphone::GetPosition("Headless Microphone"), 0);
    Microphone::End("Headless Microphone");
    EXPECT_FALSE(Microphone::IsRecording("Headless Microphone"));
    EXPECT_EQ(Microphone::GetPosition("Headless Microphone"), 0);
}

// The file microphone plays a WAV (32-bit float, made by sox from raw samples) at the capture rate on the
// clock, then silence; the samples come back bit for bit across the wrap of a 2-s loop.
TEST_F(MicrophoneTest, FileMicrophonePlaysTheFileBitForBitAcrossTheWrap) {
    auto dir = testenv::FreshDir("filemic");
    // Raw samples carry no header, so the rate, channel count and sample format given to sox must
    // describe exactly what WriteRaw writes.
    WriteRaw(dir / "in.raw", Counting(4 * kRate));
    ASSERT_EQ(testenv::Shell("sox -t raw -r 22050 -c 1 -e floating-point -b 32 " + (dir / "in.raw").string() +
                             " " + (dir / "in.wav").string()),
              0);
    Microphone::SetFilePath((dir / "in.wav").string());
    // Read after SetFilePath, because the device name is built from the path.
    const std::string device = Microphone::FileDeviceName();
    auto clip = Microphone::Start(device, true, 2, kRate);
    ASSERT_TRUE(clip);
    runtime.StepSeconds(3.f);
    std::vector<float> copy;
    const int position = Microphone::Snapshot(device, copy);
    EXPECT_EQ(position, kRate);
    EXPECT_EQ(CheckLoop(copy, size_t(position), copy.size(), 3 * kRate), "");

    // At 4.5 s the total is 99225 samples and the position 11025. The file ended at sample 88200,
    // which falls on index 0, so indices 0 to 11024 have been overwritten with silence.
    runtime.StepSeconds(1.5f);  // past the end of the 4-s file
    Microphone::Snapshot(device, copy);
    EXPECT_EQ(copy[size_t(Microphone::GetPosition(device)) - 1], 0.f);
    EXPECT_TRUE(Microphone::IsRecording(device));
}

TEST_F(MicrophoneTest, FileMicrophoneThatCannotReadItsFileDoesNotStart) {
    const auto dir = testenv::FreshDir("badmic");
    WriteRaw(dir / "in.raw", Counting(4 * kRate));
    const std::string wav = (dir / "in.wav").string();
    // The 16-bit output fixes the cut made below: a 44-byte header plus 22050 samples of 2 bytes
    // is 44144 bytes, one second of audio.
    ASSERT_EQ(testenv::Shell("sox -t raw -r 22050 -c 1 -e floating-point -b 32 " + (dir / "in.raw").string() +
                             " -b 16 " + wav),
              0);
    // A header that says 4 s over 1 s of audio; a 42-byte FLAC that claims 2^36 - 1 samples; a FIFO,
    // whose open would wait for a writer.
    ASSERT_EQ(testenv::Shell("head -c 44144 " + wav + " > " + (dir / "cut.wav").string()), 0);
    ASSERT_EQ(
        testenv::Shell("printf %s ZkxhQ4AAACIQABAAAAANABQQBWIg///////RsrQTP8epsCzt93D8uKqx | base64 -d > " +
                       (dir / "huge.flac").string()),
        0);
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case c : {Case{"missing.wav", "no such file"}, Case{"cut.wav", "truncated or damaged"},
                         Case{"huge.flac", "truncated or damaged"}, Case{"fifo.wav", "not a regular file"}}) {
        SCOPED_TRACE(c.file);
        // A new capture for each case, since two files expect the same message and the earlier
        // line must not satisfy the later check.
        LogCapture lines;
        Microphone::SetFilePath((dir / c.file).string());
        EXPECT_EQ(Microphone::Start(Microphone::FileDeviceName(), true, 2, kRate), nullptr);
        EXPECT_TRUE(lines.Contains(LogLevel::Error, "the file microphone cannot read"));
        EXPECT_TRUE(lines.Contains(LogLevel::Error, c.says));
    }
}

namespace {

// A WAV of the counting signal, made by sox (32-bit float, so the samples come back exactly).
std::string CountingWav(size_t samples) {
    auto dir = testenv::FreshDir("filemic");
    WriteRaw(dir / "in.raw", Counting(samples));
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(testenv::Shell("sox -t raw -r 22050 -c 1 -e floating-point -b 32 " + (dir / "in.raw").string() +
                             " " + (dir / "in.wav").string()),
              0);
    return (dir / "in.wav").string();
}

// Checks that the `count` samples before `position` of a looping capture are the newest of a stream that
// repeats a counting file of `fileLength` samples, `total` samples in all.
std::string CheckRepeating(const std::vector<float>& copy, size_t position, size_t count, uint64_t total,
                           uint64_t fileLength) {
    const size_t n = copy.size();
    // Walks back from the newest sample. The count must not exceed the total, or the unsigned
    // subtraction below would wrap; nor the loop length, or older samples would be expected where
    // newer ones lie.
    for (size_t j = 1; j <= count; ++j) {
        // Adding n before subtracting keeps the unsigned index from going below zero. When j
        // equals n the index is the position itself, the oldest sample in the loop.
        const size_t idx = (position + n - j % n) % n;
        // With a total of 27562 and a file of 11025 samples, the newest is stream sample 27561,
        // which is file sample 5511 on the third play.
        const uint64_t want = (total - j) % fileLength;
        if (copy[idx] != Encode(want))
            return "at index " + std::to_string(idx) + ": got " + std::to_string(Decode(copy[idx])) +
                   ", want " + std::to_string(want);
    }
    return {};
}

}  // namespace

// --mic-file: whatever device the recorder names (a stored number, another name, the first device), the
// capture comes from the file, which plays round and round.
TEST_F(MicrophoneTest, FileMicrophoneOfTheRunTakesEveryCallAndLoopsTheFile) {
    mic->SetDevices({"USB Mic", "Built-in"});
    const std::string path = CountingWav(kRate / 2);
    Microphone::UseFileForThisRun(path);
    EXPECT_EQ(Microphone::RunDevice(), "file:" + path);
    EXPECT_EQ(Microphone::devices().back(), "file:" + path);  // the list, and so the stored numbers, keep
    EXPECT_EQ(Microphone::devices().size(), 3u);

    // Each of these would otherwise pick another device or, like number 9 in a list of three, be
    // refused.
    struct Start {
        const char* what;
        std::function<AudioClipPtr()> start;
    } starts[] = {
        {"a stored number", [] { return Microphone::Start(1, true, 2, kRate); }},
        {"a number beyond the list", [] { return Microphone::Start(9, true, 2, kRate); }},
        {"another device's name", [] { return Microphone::Start("USB Mic", true, 2, kRate); }},
        {"the first device", [] { return Microphone::Start("", true, 2, kRate); }},
    };
    for (const auto& s : starts) {
        // The returned clip is dropped at once, yet the capture has to go on without it. Each
        // start also begins the file anew, so all cases reach the same position.
        ASSERT_TRUE(s.start()) << s.what;
        runtime.StepSeconds(1.25f);  // two and a half plays of the half-second file
        EXPECT_TRUE(Microphone::IsRecording("Built-in")) << s.what;
        std::vector<float> copy;
        const int position = Microphone::Snapshot("USB Mic", copy);
        EXPECT_EQ(position, kRate * 5 / 4) << s.what;
        // 27562 samples fit in the 44100 of the loop without a wrap, so the position serves as
        // both the count and the total.
        EXPECT_EQ(CheckRepeating(copy, size_t(position), size_t(position), uint64_t(position), kRate / 2), "")
            << s.what;
        EXPECT_EQ(Microphone::GetPosition("file:" + path), position) << s.what;
        // Ending by another device's name must stop the file capture too.
        Microphone::End("Built-in");
        EXPECT_FALSE(Microphone::IsRecording("file:" + path)) << s.what;
    }
}

// A long frame (more than the whole loop at once) skips what would be overwritten, in step with the file.
TEST_F(MicrophoneTest, FileMicrophoneOfTheRunStaysInStepAcrossALongFrame) {
    // 15435 samples do not divide the loop of 22050, so the file restarts at a different index on
    // each lap and a slip between the two shows up in the comparison.
    const size_t fileLength = kRate * 7 / 10;
    Microphone::UseFileForThisRun(CountingWav(fileLength));
    // Taken before Start with no step in between, so it is also the time at which the capture
    // begins.
    const double start = AudioClock::Now();
    auto clip = Microphone::Start("", true, 1, kRate);
    ASSERT_TRUE(clip);
    runtime.StepSeconds(3.25f);
    std::vector<float> copy;
    const int position = Microphone::Snapshot("", copy);
    // The expected total comes from the clock itself, not from the requested 3.25 s. The small
    // addition keeps a product that lands just under a whole number from being floored one sample
    // too low.
    const uint64_t total = uint64_t(std::floor((AudioClock::Now() - start) * kRate + 1e-6));
    EXPECT_GT(total, 3u * kRate);
    EXPECT_EQ(uint64_t(position), total % kRate);
    // Near 71662 samples the position is 5512, and the loop must hold the latest 22050 samples
    // even though the step spanned more than three laps.
    EXPECT_EQ(CheckRepeating(copy, size_t(position), copy.size(), total, fileLength), "");

    // Back to the plain file microphone: it plays once, then silence, and no longer takes other names.
    Microphone::SetFilePath(Microphone::FileDeviceName().substr(5));
    EXPECT_EQ(Microphone::RunDevice(), "");
    EXPECT_FALSE(Microphone::IsRecording("Headless Microphone"));
}

TEST(Permissions, MicrophoneIsGrantedUnlessTheEnvironmentOrTheSettingDeniesIt) {
    unsetenv("TALOMIR_MIC_PERMISSION");
    // An empty optional removes the explicit setting, which leaves the environment and then the
    // default to decide.
    Permissions::SetMicrophone(std::nullopt);
    EXPECT_STREQ(Permissions::Microphone(), "granted");
    EXPECT_TRUE(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone));

    setenv("TALOMIR_MIC_PERMISSION", "denied", 1);
    EXPECT_STREQ(Permissions::Microphone(), "denied");
    EXPECT_FALSE(Permissions::HasUserAuthorizedPermission("android.permission.RECORD_AUDIO"));

    // The environment still says "denied" here, so the answer shows that the explicit setting
    // wins.
    Permissions::SetMicrophone(true);
    EXPECT_STREQ(Permissions::Microphone(), "granted");
    // Cleared before the next check so that the denial can come from the setting alone.
    unsetenv("TALOMIR_MIC_PERMISSION");
    Permissions::SetMicrophone(false);
    EXPECT_STREQ(Permissions::Microphone(), "denied");
    // The setting is static and would otherwise stay denied for later tests in the same process.
    Permissions::SetMicrophone(std::nullopt);
}
