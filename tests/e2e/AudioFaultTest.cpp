// The game under audio-device faults, through the real event path (see GameFixture.h), in both languages:
// the microphone unplugged while recording (the original, a solve) and while idle, and plugged back; the
// sound device unplugged while playing and plugged back; no audio device at all at the start. Each case
// ends with the game going on and the player told what happened in words on screen.
//
// The microphone is the headless one (devices a test names, feeds and unplugs); the sound device is SDL's
// own output on its disk driver, unplugged by SDL's device events and made to fail by a file it cannot
// write.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <optional>

#include "e2e/GameFixture.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/ui/Text.h"
#include "scene/DeviceMessages.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

constexpr const char* kMic = "USB Microphone";

class AudioFaults : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        ru_ = GetParam() == SystemLanguage::Russian;
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(ReadAudioFileMono(phrase_.string(), 22050, speech_, error)) << error;
        // The recorder starts its capture before the first frame: the devices are set before it.
        Microphone::UseFileForThisRun("");
        mic_ = &HeadlessMicrophone::Install();
        mic_->SetDevices({kMic});
    }
    void TearDown() override {
        GameFixture::TearDown();
        SdlAudio::Shutdown();
        HeadlessMicrophone::Install();
        for (const char* name :
             {"SDL_AUDIODRIVER", "SDL_DISKAUDIODELAY", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"})
            unsetenv(name);
        Locale::SetOverride(std::nullopt);
    }

    // SDL's audio on the disk driver, its output written to `out` (a path it cannot write: no device).
    void InstallSdlOutput(const fs::path& out) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // 2 ms a device buffer (about 11 times real time): the frames run faster than real time too.
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (out.parent_path() / "in.raw").c_str(), 1);
        ASSERT_TRUE(SdlAudio::Install());
        // The recordings still come from the headless microphone.
        mic_ = &HeadlessMicrophone::Install();
        mic_->SetDevices({kMic});
    }
    void PushOutputEvent(Uint32 type, uint32_t which) {
        SDL_Event e{};
        e.type = type;
        e.adevice.which = which;
        e.adevice.iscapture = 0;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::string Say(const DeviceMessages::Text& t) const { return ru_ ? t.ru : t.en; }
    // A toast with this text is on screen.
    bool Toasted(const std::string& text) {
        for (const auto& root : scene_.roots())
            for (ToastMessage* toast : root->GetComponentsInChildren<ToastMessage>(false))
                if (toast->txt_Message && toast->txt_Message->text == text) return true;
        return false;
    }
    bool Toasted(const DeviceMessages::Text& t) { return Toasted(Say(t)); }
    std::string Lang(const char* name) const { return name + std::string(ru_ ? "-ru" : "-en"); }

    // Starts a recording with the button and lets `seconds` of speech in.
    void StartRecording(const Ref<MenuButton>& button, float seconds, const std::string& what) {
        mic_->Feed(kMic, speech_);
        Click(button, what);
        ASSERT_TRUE(game_.recorder->recFlag) << what << " did not start";
        Seconds(seconds);
    }
    void Unplug() {
        mic_->Remove(kMic);
        Frames(2);
    }
    void PlugBack() {
        mic_->SetDevices({kMic});
        ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized; }, 3.f)) << LogText();
        EXPECT_TRUE(Toasted(DeviceMessages::kMicrophoneBack));
    }
    // Plays the current piece to its end (the solve's record button waits for it); on SDL's device it
    // ends on the clock.
    void PlayPiece() {
        ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
        Click(game_.menu->mBtn_Step1_PlaySegment, "play the piece");
        ASSERT_TRUE(UntilOnTheClock([&] { return !game_.recorder->isPlayState && Settled(); }));
    }
    void CloseWithOk(const Ref<UI_LabelEasing>& panel) {
        Click(panel->gameObject()->FindChild("OK"), "OK");
        ASSERT_TRUE(Until([&] { return panel->isHided && !panel->inProcess; }, 2.f));
    }

    bool ru_ = false;
    HeadlessMicrophone* mic_ = nullptr;
    std::vector<float> speech_;
};

TEST_P(AudioFaults, TheMicrophoneUnpluggedWhileRecordingKeepsTheTakeAndRecordsAgainWhenPluggedBack) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));

    // Unplugged half a second into the original: refused as too short, with its own message.
    StartRecording(menu->mBtn_Step0_Record, 0.5f, "the original");
    Unplug();
    EXPECT_FALSE(rec->recFlag);
    EXPECT_FALSE(rec->isMicrophoneInitialized);
    ASSERT_TRUE(Until([&] { return Shown(menu->label_Error); }, 3.f)) << LogText();
    EXPECT_EQ(menu->langError_txt->lastErrorID, 0);
    EXPECT_TRUE(Toasted(DeviceMessages::kMicrophoneLost));
    EXPECT_EQ(menu->mBtn_Step0_Record->stateCounter, 0);
    Shot(Lang("lost-too-short"));
    CloseWithOk(menu->label_Error);
    ASSERT_TRUE(Until([&] { return SettledAt(0); }, 3.f));

    // No microphone: a record press says so.
    Click(menu->mBtn_Step0_Record, "record without a microphone");
    EXPECT_FALSE(rec->recFlag);
    ASSERT_TRUE(Until([&] { return Shown(game_.controller->label_NoMicrophone); }, 2.f));
    Shot(Lang("no-microphone-on-record"));
    CloseWithOk(game_.controller->label_NoMicrophone);
    PlugBack();
    Shot(Lang("microphone-back"));

    // Unplugged after the phrase: the take is processed as if stopped, and the round goes on.
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    StartRecording(menu->mBtn_Step0_Record, float(speech_.size()) / 22050.f + 0.3f, "the original");
    Unplug();
    EXPECT_FALSE(rec->recFlag);
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    ASSERT_GE(rec->round().pieces.size(), 1u);
    ASSERT_NE(rec->round().original, nullptr);
    const int originalSamples = rec->round().original->samples();
    EXPECT_TRUE(Toasted(DeviceMessages::kMicrophoneLostKept));
    Shot(Lang("lost-original-kept"));
    PlugBack();

    // A solve unplugged half-way is kept as the solve of its slice.
    PlayPiece();
    StartRecording(menu->mBtn_Step1_RecordSolveSegment, 0.8f, "the solve");
    Unplug();
    EXPECT_FALSE(rec->recFlag);
    EXPECT_EQ(rec->round().solved, 1);
    ASSERT_NE(rec->round().solves[0], nullptr);
    EXPECT_TRUE(Toasted(DeviceMessages::kMicrophoneLostKept));
    EXPECT_EQ(rec->round().original->samples(), originalSamples);
    Shot(Lang("lost-solve-kept"));

    // Plugged back: the next solve records as usual, nothing of the round lost.
    PlugBack();
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    const int slices = int(rec->round().pieces.size());
    if (slices > 1) {
        PlayPiece();
        mic_->Feed(kMic, speech_);
        RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.f, "the next solve");
        ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == 2; })) << LogText();
    }
    EXPECT_NE(rec->round().solves[0], nullptr);
    EXPECT_EQ(rec->round().original->samples(), originalSamples);
}

TEST_P(AudioFaults, TheSoundDeviceUnpluggedWhilePlayingLetsThePieceEndOnTheClockAndComesBack) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    const fs::path dir = testenv::FreshDir("output");
    InstallSdlOutput(dir / "out.raw");
    ASSERT_TRUE(AudioOutput::backend().HasDevice());
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
    ASSERT_TRUE(game_.controller->StartRoundFromFile(phrase_.string()));
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();

    // The device takes the piece faster than real time, whatever the frames do: held by its lock while
    // the piece starts, it takes none of it before it goes away (on a busy machine the click's frames
    // took longer than the whole piece).
    const SDL_AudioDeviceID device = SdlAudio::OutputDeviceId();
    SDL_LockAudioDevice(device);
    Click(menu->mBtn_Step1_PlaySegment, "play the piece");
    EXPECT_TRUE(game_.player->isPlaying());
    PushOutputEvent(SDL_AUDIODEVICEREMOVED, device);
    SDL_UnlockAudioDevice(device);
    Frames(2);
    EXPECT_FALSE(AudioOutput::backend().HasDevice());
    EXPECT_TRUE(game_.player->isPlaying()) << "the piece goes on by the clock";
    EXPECT_TRUE(Toasted(DeviceMessages::kSoundLost));
    Shot(Lang("sound-lost"));
    ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }, 5.f)) << "the piece ends on time";

    // A device appears: the sound goes to it again, and the piece plays there.
    PushOutputEvent(SDL_AUDIODEVICEADDED, 0);
    Frames(2);
    EXPECT_TRUE(AudioOutput::backend().HasDevice()) << LogText();
    EXPECT_TRUE(Toasted(DeviceMessages::kSoundBack));
    Shot(Lang("sound-back"));
    PlayPiece();
    // The round goes on: a solve records.
    mic_->Feed(kMic, speech_);
    RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.f, "the solve");
    ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == 1; })) << LogText();
}

TEST_P(AudioFaults, WithNoAudioDeviceAtAllTheGameSaysSoAndTakesDevicesThatAppear) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    // No microphone; the output's file lies under a regular file, so the output device does not open.
    const fs::path dir = testenv::FreshDir("nooutput");
    { std::ofstream(dir / "file") << "x"; }
    InstallSdlOutput(dir / "file" / "out.raw");
    ASSERT_FALSE(AudioOutput::backend().HasDevice());
    mic_->SetDevices({});

    ASSERT_TRUE(Until(
        [&] { return Shown(game_.controller->label_NoMicrophone) && Toasted(DeviceMessages::kNoSound); },
        3.f));
    Shot(Lang("no-devices"));
    EXPECT_FALSE(rec->isMicrophoneInitialized);

    // Devices appear: the panel goes, both are taken without a restart.
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    PushOutputEvent(SDL_AUDIODEVICEADDED, 0);
    mic_->SetDevices({kMic});
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized; }, 3.f)) << LogText();
    EXPECT_TRUE(AudioOutput::backend().HasDevice()) << LogText();
    EXPECT_TRUE(Toasted(DeviceMessages::kSoundBack));
    EXPECT_TRUE(Toasted(DeviceMessages::kMicrophoneBack));
    EXPECT_FALSE(Toasted(DeviceMessages::kNoSound)) << "the message that no longer holds goes";
    const Ref<UI_LabelEasing>& panel = game_.controller->label_NoMicrophone;
    ASSERT_TRUE(Until([&] { return panel->isHided && !panel->inProcess && Settled(); }, 2.f));
    Shot(Lang("devices-appear"));

    // And the game records.
    mic_->Feed(kMic, speech_);
    RecordWith(menu->mBtn_Step0_Record, float(speech_.size()) / 22050.f + 0.3f, "the original");
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Languages, AudioFaults,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
