// SDL's real device paths through its disk driver: SDL_DISKAUDIOFILEIN feeds the capture device from a raw
// float32 file, SDL_DISKAUDIOFILE receives what the output device plays, SDL_DISKAUDIODELAY sets the pause
// per device buffer in ms (5 ms: about 4.6 times real time). Each case sets the environment before
// SdlAudio::Install, which starts SDL's audio subsystem afresh.
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Signal.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/sdl/EventPump.h"
#include "support/TestEnv.h"

using namespace signal_test;

namespace {

constexpr int kRate = 22050;

// Waits in real time, a millisecond at a time, until the condition holds (false after `seconds`).
bool WaitFor(const std::function<bool()>& condition, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testenv::FreshDir("sdl");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        setenv("SDL_DISKAUDIOFILEIN", (dir / "mic.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
        unsetenv("TALOMIR_MIC_FILE");
        Microphone::SetFilePath("");
    }
    void TearDown() override {
        SdlAudio::Shutdown();
        for (const char* name :
             {"SDL_AUDIODRIVER", "SDL_DISKAUDIODELAY", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE"})
            unsetenv(name);
    }
    // The one capture device of the disk driver.
    std::string CaptureDevice() {
        auto names = Microphone::devices();
        return names.empty() ? std::string() : names.front();
    }

    std::filesystem::path dir;
    LogCapture log;
};

}  // namespace

TEST_F(SdlAudioTest, CaptureReturnsTheSignalBitForBitAcrossTheWrapOfTheLoop) {
    WriteRaw(dir / "mic.raw", Counting(4 * kRate));
    ASSERT_TRUE(SdlAudio::Install());
    const std::string device = CaptureDevice();
    ASSERT_FALSE(device.empty());
    auto clip = Microphone::Start(device, true, 2, kRate);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->samples(), 2 * kRate);

    // Until the newest sample is 3 s into the signal: one wrap and half a loop more.
    std::vector<float> copy;
    int position = 0;
    ASSERT_TRUE(WaitFor([&] {
        position = Microphone::Snapshot(device, copy);
        return position > 0 && Decode(copy[size_t(position) - 1]) >= uint64_t(3 * kRate);
    }));
    EXPECT_TRUE(Microphone::IsRecording(device));
    const uint64_t total = Decode(copy[size_t(position) - 1]) + 1;
    // The stream has been delivered from its first sample: the newest one sits at its own index.
    EXPECT_EQ(total % copy.size(), size_t(position));
    // Everything but what the device may have written during the copy (a few buffers) is checked.
    EXPECT_EQ(CheckLoop(copy, size_t(position), copy.size() - 8 * SdlAudio::kBufferSamples, total), "");
    // The clip reads the same storage.
    std::vector<float> viaClip(copy.size());
    ASSERT_TRUE(clip->GetData(viaClip, 0));
    EXPECT_EQ(Decode(viaClip[size_t(position) - 1]), total - 1);
}

TEST_F(SdlAudioTest, CaptureDeviceRemovedInUseIsReportedAndCaptureStartsAgain) {
    WriteRaw(dir / "mic.raw", Counting(4 * kRate));
    ASSERT_TRUE(SdlAudio::Install());
    const std::string device = CaptureDevice();
    ASSERT_TRUE(Microphone::Start(device, true, 2, kRate));
    ASSERT_TRUE(WaitFor([&] { return Microphone::GetPosition(device) > 0; }));

    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = SdlAudio::CaptureDeviceId(device);
    event.adevice.iscapture = 1;
    ASSERT_NE(event.adevice.which, 0u);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EventPump::Pump();

    EXPECT_TRUE(log.Contains(LogLevel::Warning, "was removed; capture stopped"));
    EXPECT_FALSE(Microphone::IsRecording(device));
    const int frozen = Microphone::GetPosition(device);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Microphone::GetPosition(device), frozen);

    ASSERT_TRUE(Microphone::Start(device, true, 2, kRate));
    EXPECT_TRUE(Microphone::IsRecording(device));
    EXPECT_TRUE(WaitFor([&] { return Microphone::GetPosition(device) > 0; }));
}

TEST_F(SdlAudioTest, PlayedSamplesComeOutInTheOutputFileBitForBit) {
    HeadlessRuntime runtime;
    AudioSource* player = nullptr;
    runtime.Load([&](Scene& scene) { player = scene.CreateObject("Player")->AddComponent<AudioSource>(); });
    ASSERT_TRUE(SdlAudio::Install());
    ASSERT_TRUE(AudioOutput::backend().HasDevice());

    const auto signal = Counting(kRate / 2, 1);  // no zero inside: its start is the first non-zero sample
    player->SetClip(AudioClip::FromSamples("signal", signal, kRate));
    player->Play();
    int seen = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (player->isPlaying()) seen = std::max(seen, player->timeSamples());
        return !player->isPlaying();
    }));
    EXPECT_GT(seen, 0);
    EXPECT_LE(seen, int(signal.size()));
    SdlAudio::Shutdown();  // closes the device and its file

    auto out = ReadRaw(dir / "out.raw");
    auto first = std::find_if(out.begin(), out.end(), [](float v) { return v != 0.f; });
    ASSERT_NE(first, out.end());
    ASSERT_GE(size_t(out.end() - first), signal.size());
    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), first));
    EXPECT_TRUE(std::all_of(first + long(signal.size()), out.end(), [](float v) { return v == 0.f; }));
}

TEST_F(SdlAudioTest, TwoPlayersMixIntoTheOneOutput) {
    HeadlessRuntime runtime;
    AudioSource *a = nullptr, *b = nullptr;
    runtime.Load([&](Scene& scene) {
        a = scene.CreateObject("A")->AddComponent<AudioSource>();
        b = scene.CreateObject("B")->AddComponent<AudioSource>();
    });
    ASSERT_TRUE(SdlAudio::Install());
    const size_t n = 4410;
    a->SetClip(AudioClip::FromSamples("a", std::vector<float>(n, 0.25f), kRate));
    b->SetClip(AudioClip::FromSamples("b", std::vector<float>(n, 0.5f), kRate));
    b->SetVolume(0.5f);
    a->Play();
    b->Play();
    ASSERT_TRUE(WaitFor([&] { return !a->isPlaying() && !b->isPlaying(); }));
    SdlAudio::Shutdown();

    auto out = ReadRaw(dir / "out.raw");
    double sum = 0;
    size_t both = 0;
    for (float v : out) {
        sum += v;
        if (v == 0.5f) ++both;
    }
    // Both played whole (0.25 each per sample), and together for all but at most one device buffer.
    EXPECT_EQ(sum, 2 * 0.25 * double(n));
    EXPECT_GE(both, n - SdlAudio::kOutputBufferSamples);
}

TEST_F(SdlAudioTest, OutputDeviceRemovedInUseLetsThePlayerEndOnTheClockAndAnAddedOneTakesTheSound) {
    HeadlessRuntime runtime(0.05f);
    AudioSource* player = nullptr;
    runtime.Load([&](Scene& scene) { player = scene.CreateObject("Player")->AddComponent<AudioSource>(); });
    ASSERT_TRUE(SdlAudio::Install());
    player->SetClip(AudioClip::FromSamples("long", std::vector<float>(size_t(kRate) * 2, 0.1f), kRate));
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return player->timeSamples() > 0; }));

    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = SdlAudio::OutputDeviceId();
    event.adevice.iscapture = 0;
    EventPump::Dispatch(event);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "output device was removed"));
    EXPECT_FALSE(AudioOutput::backend().HasDevice());
    EXPECT_TRUE(player->isPlaying());
    const int at = player->timeSamples();
    runtime.StepSeconds(0.5f);
    EXPECT_NEAR(player->timeSamples(), at + kRate / 2, 2);
    runtime.StepSeconds(2.f);
    EXPECT_FALSE(player->isPlaying());

    // A device is added: the sound goes to it again (the disk driver's file starts afresh).
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.which = 0;
    EventPump::Dispatch(event);
    ASSERT_TRUE(AudioOutput::backend().HasDevice());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "output device is there again"));
    const auto signal = Counting(kRate / 4, 1);
    player->SetClip(AudioClip::FromSamples("signal", signal, kRate));
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return !player->isPlaying(); }));
    SdlAudio::Shutdown();
    auto out = ReadRaw(dir / "out.raw");
    auto first = std::find_if(out.begin(), out.end(), [](float v) { return v != 0.f; });
    ASSERT_GE(size_t(out.end() - first), signal.size());
    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), first));
}

TEST_F(SdlAudioTest, NoAudioDeviceAtAllIsReportedAndPlayersStillEnd) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HeadlessRuntime runtime(0.05f);
    AudioSource* player = nullptr;
    runtime.Load([&](Scene& scene) { player = scene.CreateObject("Player")->AddComponent<AudioSource>(); });
    EXPECT_FALSE(SdlAudio::Install());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SDL audio did not start"));
    EXPECT_TRUE(Microphone::devices().empty());
    EXPECT_EQ(Microphone::Start("", true, 60, kRate), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no capture device found"));

    EXPECT_FALSE(AudioOutput::backend().HasDevice());
    player->SetClip(AudioClip::FromSamples("clip", std::vector<float>(kRate, 0.1f), kRate));
    player->Play();
    EXPECT_TRUE(player->isPlaying());
    runtime.StepSeconds(1.05f);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(SdlAudioTest, FileMicrophoneIsListedAfterTheSdlDevices) {
    ASSERT_TRUE(SdlAudio::Install());
    Microphone::SetFilePath("/tmp/phrase.wav");
    auto names = Microphone::devices();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.back(), "file:/tmp/phrase.wav");
    Microphone::SetFilePath("");
}
