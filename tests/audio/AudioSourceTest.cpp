/*
 * Tests audio playback without a sound device, at two levels. The AudioSource tests run players in
 * a headless scene where time passes only through runtime.Step, so positions can be predicted from
 * the number of frames. The AudioMixer tests drive a mixer directly: with the clock off, a voice
 * moves forward when Mix asks for samples, and the output is compared sample by sample. The last
 * test joins the two modes by handing a voice from Mix over to the clock.
 */
#include "platform/AudioSource.h"

#include <gtest/gtest.h>

#include "Signal.h"
#include "platform/AudioOutput.h"
#include "platform/Headless.h"
#include "platform/Log.h"

using namespace signal_test;

namespace {

constexpr int kRate = 22050;

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AudioOutput::Install(nullptr);  // headless: players follow the virtual clock
        runtime.Load([&](Scene& scene) {
            a = scene.CreateObject("A")->AddComponent<AudioSource>();
            b = scene.CreateObject("B")->AddComponent<AudioSource>();
        });
    }
    HeadlessRuntime runtime{0.01f};  // frames of 10 ms: Step(20) is 0.2 s
    AudioSource* a = nullptr;
    AudioSource* b = nullptr;
    LogCapture log;
};

// The sample count is seconds times rate with the fraction dropped: 0.5 s at 22050 gives 11025
// samples.
AudioClipPtr Clip(float seconds, int rate = kRate) {
    return AudioClip::FromSamples("clip", Counting(size_t(seconds * float(rate))), rate);
}

}  // namespace

TEST_F(AudioSourceTest, PlaysOnTheClockAndStopsAtTheEndOfTheClip) {
    a->SetClip(Clip(0.5f));
    a->Play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->timeSamples(), 0);
    runtime.Step(20);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(a->timeSamples(), 0.2 * kRate, 1);
    EXPECT_NEAR(a->time(), 0.2f, 1e-3f);
    // With the 20 frames before, this makes 0.51 s, one frame past the end of the 0.5 s clip.
    runtime.Step(31);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->timeSamples(), 0);
}

TEST_F(AudioSourceTest, PlaysFromASetSamplePositionOnce) {
    a->SetClip(Clip(1.f));
    // Set before Play, the position is where playback starts: 0.5 s here, so ten frames later it
    // is at 0.6 s, sample 13230.
    a->SetTimeSamples(kRate / 2);
    EXPECT_EQ(a->timeSamples(), kRate / 2);
    a->Play();
    runtime.Step(10);
    EXPECT_NEAR(a->timeSamples(), 0.6 * kRate, 1);
    runtime.Step(41);
    EXPECT_FALSE(a->isPlaying());
    // The next Play starts from the beginning again.
    a->Play();
    runtime.Step(10);
    EXPECT_NEAR(a->timeSamples(), 0.1 * kRate, 1);
}

TEST_F(AudioSourceTest, SeeksWhilePlayingAndStopRewinds) {
    a->SetClip(Clip(2.f));
    a->Play();
    runtime.Step(10);
    a->SetTime(1.5f);
    runtime.Step(10);
    // Time runs on from the new position: 1.5 s plus ten frames of 10 ms.
    EXPECT_NEAR(a->time(), 1.6f, 1e-3f);
    a->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->timeSamples(), 0);
}

TEST_F(AudioSourceTest, SeveralPlayersPlayAtOnceEachOnItsOwnClip) {
    a->SetClip(Clip(0.3f));
    b->SetClip(Clip(1.f, 44100));
    a->Play();
    b->Play();
    runtime.Step(20);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    // The position counts in the clip's own rate: 0.2 s is sample 8820 at 44100, not 4410 as it
    // would be at kRate.
    EXPECT_NEAR(b->timeSamples(), 0.2 * 44100, 1);
    runtime.Step(11);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
}

TEST_F(AudioSourceTest, ChangingTheClipOrDisablingStopsThePlayback) {
    a->SetClip(Clip(1.f));
    a->Play();
    // The new clip is as long as the old one, so the change of clip itself is what stops the
    // player.
    a->SetClip(Clip(1.f));
    EXPECT_FALSE(a->isPlaying());
    a->Play();
    a->SetEnabled(false);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioSourceTest, PlayWithoutAClipWarnsAndPlaysNothing) {
    a->Play();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource.Play: no clip on 'A'"));
}

TEST_F(AudioSourceTest, VolumeIsClampedToOneAndZero) {
    a->SetVolume(3.f);
    EXPECT_EQ(a->volume(), 1.f);
    a->SetVolume(-1.f);
    EXPECT_EQ(a->volume(), 0.f);
}

TEST_F(AudioSourceTest, PlayerSurvivesANewOutputBackend) {
    a->SetClip(Clip(0.5f));
    a->Play();
    // Installing an output again stops the player even when that output is null once more. The
    // clip stays, so the next Play works without another SetClip.
    AudioOutput::Install(nullptr);
    EXPECT_FALSE(a->isPlaying());
    a->Play();
    EXPECT_TRUE(a->isPlaying());
}

TEST(AudioMixer, AddsVoicesAtTheirVolumesSampleForSample) {
    AudioMixer mixer;
    mixer.SetClockDriven(false, 0);
    auto one = std::make_shared<PlayBuffer>();
    // Rate and channel count are left at their defaults; the sample-for-sample results below rely
    // on those being mono at kRate.
    one->samples = {0.5f, 0.25f, 0.125f};
    auto two = std::make_shared<PlayBuffer>();
    two->samples = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    int v1 = mixer.CreateVoice(), v2 = mixer.CreateVoice();
    mixer.Play(v1, one, 0, 1.f, 0);
    mixer.Play(v2, two, 1, 0.5f, 0);
    std::vector<float> out(3);
    mixer.Mix(out.data(), 3, kRate);
    // The second voice starts at its sample 1 with half volume, so the first sum is 0.5 + 0.25 *
    // 0.5 = 0.625. These fractions are exact in binary, which allows a comparison without
    // tolerance.
    EXPECT_EQ(out, (std::vector<float>{0.625f, 0.375f, 0.25f}));
    EXPECT_FALSE(mixer.Status(v1, 0).playing);
    EXPECT_TRUE(mixer.Status(v2, 0).playing);
    EXPECT_EQ(mixer.Status(v2, 0).position, 4);
    mixer.Mix(out.data(), 3, kRate);
    // One sample of the second voice was left, 0.25 * 0.5 = 0.125. The buffer still held the
    // previous mix, so the zeros show that Mix overwrites the part with no sound.
    EXPECT_EQ(out, (std::vector<float>{0.125f, 0.f, 0.f}));
    EXPECT_FALSE(mixer.Status(v2, 0).playing);
}

TEST(AudioMixer, ConvertsRateAndChannelsAndClampsTheSum) {
    AudioMixer mixer;
    mixer.SetClockDriven(false, 0);
    auto stereo = std::make_shared<PlayBuffer>();
    stereo->channels = 2;
    stereo->frequency = 2 * kRate;
    stereo->samples = {1.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f};  // frames: 0.5, 0.5, 0, 0 after the downmix
    auto loud = std::make_shared<PlayBuffer>();
    loud->samples = {1.f, 1.f};
    int v1 = mixer.CreateVoice(), v2 = mixer.CreateVoice();
    mixer.Play(v1, stereo, 0, 1.f, 0);
    mixer.Play(v2, loud, 0, 1.f, 0);
    std::vector<float> out(3);
    mixer.Mix(out.data(), 3, kRate);
    // Every second frame of the stereo clip: 0.5, 0; the loud voice pushes the first sample past 1.
    EXPECT_EQ(out, (std::vector<float>{1.f, 1.f, 0.f}));
    // Four frames at twice the output rate last two output frames, so the mix of three runs past
    // the end.
    EXPECT_FALSE(mixer.Status(v1, 0).playing);
}

TEST(AudioMixer, KeepsThePositionWhenItSwitchesToTheClock) {
    AudioMixer mixer;
    mixer.SetClockDriven(false, 0);
    auto clip = std::make_shared<PlayBuffer>();
    clip->samples.assign(kRate, 0.1f);
    int v = mixer.CreateVoice();
    mixer.Play(v, clip, 0, 1.f, 0);
    std::vector<float> out(1000);
    mixer.Mix(out.data(), 1000, kRate);
    // The second argument is the clock time of the switch. From there the position is 1000 plus
    // the time since then at kRate: 12025 at 10.5, while at 11.0 it would be 23050, past the 22050
    // samples of the clip.
    mixer.SetClockDriven(true, 10.0);
    EXPECT_EQ(mixer.Status(v, 10.0).position, 1000);
    EXPECT_NEAR(mixer.Status(v, 10.5).position, 1000 + kRate / 2, 1e-6);
    EXPECT_FALSE(mixer.Status(v, 11.0).playing);
}
