// The settings screen against the running capture: a microphone chosen and saved takes effect at once
// (the capture restarts on it at step 0, never under a recording), and the level line follows the input
// while the screen is open.
#include "recording/RecorderScene.h"

#include "platform/ui/Graphic.h"

namespace rectest {
namespace {

class SettingsCapture : public RecorderScene {
  protected:
    void BuildWithTwoMicrophones() {
        Prefs::DeleteAll();
        mic->SetDevices({kMic, "Second Microphone"});
        Build();
        ASSERT_TRUE(recorder->isMicrophoneInitialized);
        ASSERT_EQ(recorder->captureDevice(), kMic);
    }
};

TEST_F(SettingsCapture, ASavedMicrophoneChoiceRestartsTheCaptureOnThatDeviceAtStepZero) {
    BuildWithTwoMicrophones();
    Settings::micDevice = 1;
    menu->SaveSettings();
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice", -1), 1);
    ASSERT_TRUE(RunUntil([&] { return recorder->isMicrophoneInitialized; }, 3.f));
    EXPECT_EQ(recorder->captureDevice(), "Second Microphone");
    EXPECT_TRUE(Microphone::IsRecording("Second Microphone"));
    EXPECT_FALSE(Microphone::IsRecording(kMic));
    // Saving again with the same choice leaves the running capture alone.
    const AudioClipPtr clip = recorder->clip_Rec;
    menu->SaveSettings();
    EXPECT_EQ(recorder->clip_Rec, clip);
}

TEST_F(SettingsCapture, AMicrophoneChoiceSavedDuringARecordingWaitsForTheNextStart) {
    BuildWithTwoMicrophones();
    recorder->RecordOriginal_StartStop();
    ASSERT_TRUE(recorder->recFlag);
    LogCapture log;
    Settings::micDevice = 1;
    menu->SaveSettings();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "next round"));
    EXPECT_EQ(recorder->captureDevice(), kMic);
    EXPECT_TRUE(recorder->recFlag);
}

TEST_F(SettingsCapture, TheLevelLineFollowsTheInputOnlyWhileTheSettingsAreOpen) {
    GameObject* settings = nullptr;
    Image* line = nullptr;
    SceneOptions options;
    options.extra = [&] {
        settings = rt.scene().CreateObject("Settings", canvas->gameObject());
        settings->AddComponent<RectTransform>();
        auto* label = settings->AddComponent<UI_LabelEasing>();
        label->showDuration = label->hideDuration = 0.1f;
        menu->label_Settings = label;
        line = rt.scene().CreateObject("MicLine", settings)->AddComponent<Image>();
        menu->img_MicLine = line;
    };
    Build(options);
    const std::vector<float> loud(size_t(kRate), 1.6f);
    Feed(loud);
    StepSeconds(0.2f);
    EXPECT_EQ(line->transform()->localScale, glm::vec3(1.f)) << "not updated while the screen is hidden";
    menu->label_Settings->Show();
    StepSeconds(0.2f);
    EXPECT_NEAR(line->transform()->localScale.x, 1.6f, 1e-3f);
    EXPECT_EQ(line->color, glm::vec4(1, 0, 0, 1)) << "pure red at a level over 1";
}

}  // namespace
}  // namespace rectest
