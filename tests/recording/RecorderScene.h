// The recording flow on the headless runtime: a scene with Globals, the canvas, the timer, the menu's
// step buttons, counter and labels, the audio player, the recorder and the track view, stepped on the
// virtual clock with the headless (or the file) microphone. Speech is made with espeak-ng when a test
// first asks for it (never committed).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/CameraController.h"
#include "display/CheckFinish.h"
#include "display/SegmentLine.h"
#include "display/Spectre.h"
#include "display/TrackView.h"
#include "platform/AudioClock.h"
#include "platform/AudioFile.h"
#include "platform/AudioSource.h"
#include "platform/CaptureBuffer.h"
#include "platform/Headless.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Permissions.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "recording/Timer.h"
#include "scene/RoundPresenter.h"
#include "support/TestEnv.h"
#include "ui/Lang.h"
#include "ui/LangError.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace rectest {

inline constexpr const char* kMic = "Headless Microphone";
inline constexpr int kRate = 22050;

// Speech made with espeak-ng (22050 Hz mono), read as floats; cached per text for the process.
std::vector<float> Speech(const std::string& text, int wordsPerMinute = 160);
// `seconds` of digital silence.
inline std::vector<float> Silence(float seconds) {
    return std::vector<float>(size_t(seconds * kRate), 0.f);
}
inline std::vector<float> Concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A sample that names its index in the stream, exact in a float and within [-1, 1): (k mod 2^21) / 2^20 - 1.
inline float Code(uint64_t k) {
    return float(double(k % (uint64_t(1) << 21)) / double(1 << 20) - 1.0);
}
inline uint64_t Decode(float v) {
    return uint64_t((double(v) + 1.0) * double(1 << 20) + 0.5);
}
// Writes mono 32-bit float samples as a WAV file (the file microphone reads it as it is).
void WriteFloatWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate = kRate);

struct SceneOptions {
    bool display = true;
    bool recordClick = true;
    bool debug = false;
    // Runs inside the build, after the objects are made (extra fields, other settings).
    std::function<void()> extra;
};
inline SceneOptions Debugging() {
    SceneOptions o;
    o.debug = true;
    return o;
}
inline SceneOptions WithoutDisplay() {
    SceneOptions o;
    o.display = false;
    return o;
}

class RecorderScene : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the scene and runs the first frames until the capture runs (the microphone must be set up
    // first; by default the headless microphone with one device).
    void Build(const SceneOptions& options = {});
    void Step(int frames = 1) { rt.Step(frames); }
    void StepSeconds(float s) { rt.StepSeconds(s); }
    // Runs frames until the condition holds, for at most `maxSeconds` of game time. A stopped original is
    // processed on a helper thread in real time while the frames run as fast as they can: on a busy machine
    // a bound in frames alone would run out first, so each look at the condition waits for the processing.
    bool RunUntil(const std::function<bool()>& condition, float maxSeconds = 30.f) {
        return rt.RunUntil(
            [&] {
                if (recorder) recorder->WaitForProcessing();
                return condition();
            },
            int(maxSeconds * 60.f) + 1);
    }
    // Feeds samples to the headless microphone (they arrive from now at the capture rate).
    void Feed(const std::vector<float>& samples) { mic->Feed(kMic, samples); }
    // Records an original of `samples`: starts, feeds, runs until they are in (plus `tail` s), stops.
    void RecordOriginalOf(const std::vector<float>& samples, float tail = 0.2f);
    // Runs until the stopped original's processing has been taken (its result or its error).
    void FinishProcessing() {
        recorder->WaitForProcessing();
        EXPECT_TRUE(RunUntil([&] { return !recorder->processingOriginal(); }, 0.1f));
    }
    // The same for a solve of the current slice.
    void RecordSolveOf(const std::vector<float>& samples, float tail = 0.2f);
    // Runs until the menu's step-change task has ended.
    void SettleMenu() {
        RunUntil([&] { return !menu->cor_ShowLabelsForStep.IsRunning(); }, 5.f);
    }
    CaptureBuffer* CaptureBuf() const {
        return recorder->clip_Rec ? dynamic_cast<CaptureBuffer*>(&recorder->clip_Rec->storage()) : nullptr;
    }

    HeadlessRuntime rt{1.f / 60.f};
    HeadlessMicrophone* mic = nullptr;
    Recorder* recorder = nullptr;
    Timer* timer = nullptr;
    Menu* menu = nullptr;
    AudioSource* player = nullptr;
    TrackView view;
    Canvas* canvas = nullptr;
    Text* timerText = nullptr;
    Text* micPositionText = nullptr;
    Text* micLatencyText = nullptr;
    InputField* thresholdField = nullptr;
    // The six label sets of the menu (two labels each) and the error panel.
    std::vector<std::vector<UI_LabelEasing*>> sets;
    UI_LabelEasing* errorLabel = nullptr;
    UI_LabelEasing* permissionLabel = nullptr;
    LangError* errors = nullptr;
};

}  // namespace rectest
