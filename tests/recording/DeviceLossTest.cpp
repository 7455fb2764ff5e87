// The capture against microphones that come and go: a stand-in device takes over at once when the chosen
// one is unplugged, the chosen one takes back when it returns (never under a recording), and a recording
// ended by the loss leaves no press behind that a later release would turn into a new recording.
#include "recording/RecorderScene.h"

namespace rectest {
namespace {

constexpr const char* kUsb = "USB Microphone";

class DeviceLoss : public RecorderScene {
  protected:
    void BuildWith(std::vector<std::string> devices, const SceneOptions& options = {}) {
        Prefs::DeleteAll();
        mic->SetDevices(std::move(devices));
        Build(options);
        ASSERT_TRUE(recorder->isMicrophoneInitialized);
        recorder->onMicrophoneLost.AddListener([this](bool kept) { lost.push_back(kept); });
        recorder->onMicrophoneBack.AddListener([this] { ++back; });
        recorder->onRecordWithoutMicrophone.AddListener([this] { ++refused; });
    }
    bool CapturingFrom(const std::string& device) {
        return RunUntil(
            [&] { return recorder->isMicrophoneInitialized && recorder->captureDevice() == device; }, 3.f);
    }

    std::vector<bool> lost;
    int back = 0;
    int refused = 0;
};

TEST_F(DeviceLoss, AStandInTakesOverAtOnceAndTheChosenMicrophoneTakesBackOnceNothingRecords) {
    BuildWith({kUsb, kMic});
    ASSERT_EQ(recorder->captureDevice(), kUsb);

    mic->Remove(kUsb);
    ASSERT_TRUE(CapturingFrom(kMic));
    EXPECT_EQ(lost, std::vector<bool>{false}) << "nothing was recorded at step 0";
    EXPECT_EQ(back, 1);
    EXPECT_EQ(recorder->chosenDevice(), kUsb);

    // Plugged back during a recording on the stand-in: the recording goes on there.
    recorder->RecordOriginal_StartStop();
    ASSERT_TRUE(recorder->recFlag);
    Feed(Speech("the quick brown fox jumps over the lazy dog"));
    mic->SetDevices({kUsb, kMic});
    StepSeconds(1.f);
    EXPECT_TRUE(recorder->recFlag);
    EXPECT_EQ(recorder->captureDevice(), kMic);
    StepSeconds(1.5f);
    recorder->RecordOriginal_StartStop();
    FinishProcessing();
    SettleMenu();
    EXPECT_EQ(recorder->round().step, 1) << "the take on the stand-in is a round";

    // Then the capture moves back, and the round stays.
    ASSERT_TRUE(CapturingFrom(kUsb));
    EXPECT_EQ(back, 2);
    EXPECT_EQ(recorder->round().step, 1);
    EXPECT_FALSE(recorder->round().pieces.empty());
    EXPECT_EQ(lost.size(), 1u);

    // A stand-in saved as the choice in the settings is kept when the other device comes and goes.
    mic->Remove(kUsb);
    ASSERT_TRUE(CapturingFrom(kMic));
    Settings::micDevice = 0;  // the only device listed now
    menu->SaveSettings();
    mic->SetDevices({kUsb, kMic});
    StepSeconds(0.5f);
    EXPECT_EQ(recorder->captureDevice(), kMic);
    EXPECT_EQ(recorder->chosenDevice(), kMic);
}

TEST_F(DeviceLoss, WithoutAnyMicrophoneARecordPressIsRefusedAndTheFirstDeviceThatComesIsTaken) {
    BuildWith({kUsb});
    mic->Remove(kUsb);
    Step(3);
    EXPECT_FALSE(recorder->isMicrophoneInitialized);
    EXPECT_EQ(lost, std::vector<bool>{false});
    recorder->RecordOriginal_StartStop();
    EXPECT_FALSE(recorder->recFlag);
    EXPECT_EQ(refused, 1);

    // Another device than the lost one.
    mic->SetDevices({"Webcam Microphone"});
    ASSERT_TRUE(CapturingFrom("Webcam Microphone"));
    EXPECT_EQ(back, 1);
    recorder->RecordOriginal_StartStop();
    EXPECT_TRUE(recorder->recFlag);
}

TEST_F(DeviceLoss, ARecordingEndedByTheLossLeavesNoHeldPressBehindInHoldMode) {
    SceneOptions hold;
    hold.recordClick = false;
    BuildWith({kUsb, kMic}, hold);
    SettleMenu();
    MenuButton* button = menu->mBtn_Step0_Record.get();
    ASSERT_NE(button, nullptr);
    button->buttonType = MenuButton::ButtonType::UpDown;
    Ref<Recorder> rec(recorder);
    button->OnPointerDown.AddListener([rec] { rec->RecordOriginal_StartStop(); });
    button->OnPointerUp.AddListener([rec] { rec->RecordOriginal_StartStop(); });

    ASSERT_TRUE(button->KeyDown());
    ASSERT_TRUE(recorder->recFlag);
    mic->Feed(kUsb, Speech("the quick brown fox jumps over the lazy dog"));
    StepSeconds(2.f);
    mic->Remove(kUsb);
    Step(2);
    EXPECT_FALSE(recorder->recFlag);
    FinishProcessing();
    ASSERT_TRUE(CapturingFrom(kMic));
    // The player lets go only now: nothing starts.
    button->KeyUp();
    EXPECT_FALSE(recorder->recFlag);
    SettleMenu();
    EXPECT_EQ(recorder->round().step, 1);
    EXPECT_EQ(lost, std::vector<bool>{true});
}

}  // namespace
}  // namespace rectest
