// A headless track view for tests: the track's objects as the game builds them (TrackView), Settings at
// their start-up values (60 s capture at 22050 Hz, 1.5 s slices), and a stand-in for the recording flow
// whose fields the tests set and which the display reads through its feed. `StepTo` runs frames of the
// virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "display/CameraController.h"
#include "display/CheckFinish.h"
#include "display/Spectre.h"
#include "display/TrackView.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "util/Settings.h"

// What the recorder would hold; `advancePerFrame` moves the capture position every frame (in Update, as
// the recorder does before the frame tasks run), wrapping at the buffer's length.
struct FakeRecording : Component {
    int micPosition = 0;
    int advancePerFrame = 0;
    std::vector<float> samples;
    AudioClipPtr capture;
    int originalLength = 0;
    bool recFlag = false;
    bool isPlayState = false;
    AudioSource* player = nullptr;
    float currentTime = 0;

    void Update() override {
        if (advancePerFrame == 0) return;
        micPosition += advancePerFrame;
        if (!samples.empty()) micPosition %= int(samples.size());
    }
};

// Something like a spoken phrase: syllables of a 180 Hz buzz, 0.2 to 0.35 s long with a smooth rise and
// fall and levels that vary, with short pauses between them and a longer one every few syllables.
inline std::vector<float> Phrase(float seconds, int rate = 22050) {
    std::vector<float> out(size_t(seconds * float(rate)), 0.f);
    size_t at = size_t(0.1f * float(rate));
    for (int k = 0; at < out.size(); ++k) {
        const size_t length = size_t((0.2f + 0.05f * float(k % 4)) * float(rate));
        const float loud = 0.35f + 0.3f * float((k * 7) % 5) / 4.f;
        for (size_t i = 0; i < length && at + i < out.size(); ++i) {
            const float env = std::sin(3.14159265f * float(i) / float(length));
            out[at + i] = loud * env * std::sin(2.f * 3.14159265f * 180.f * float(i) / float(rate));
        }
        at += length + size_t((k % 3 == 2 ? 0.35f : 0.08f) * float(rate));
    }
    return out;
}

// Lays the track out as the recorder's final view does: the joined solve (of `solve`) over the original,
// the solve in front, the camera at the start. Returns the joined solve's strip.
inline std::shared_ptr<Spectre::Segment> LayOutFinalView(TrackView& view, const std::vector<float>& solve) {
    Spectre& track = *view.spectre;
    track.ClearSegments();
    track.list_SolveSegments.clear();
    auto final = std::make_shared<Spectre::Segment>(false);
    final->isFinalSolve = true;
    final->SetName("SpectreFinalSolve");
    final->SetActive(true);
    final->id = 0;
    track.segmentSolve = final;
    track.list_SolveSegments.push_back(final);
    track.segmentCurrent = final;
    final->Recalculate(solve);
    final->MovePosition({final->Width() / 2, 0, 0.1f});
    Spectre::Segment& original = *track.segmentOriginal;
    original.MovePosition({original.Width() / 2, 0, -0.1f});
    original.SetSliceParams(0, 1);
    track.originalSpectreIsFirst = true;
    track.SwitchSpectres(false);
    view.cameraController->MoveToPoint(0.f);
    return final;
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Graphics::InstallHeadless();
        Settings::SetStartupValues();
        rt.Load([this](Scene& s) {
            view = TrackView::Build(s);
            rec = s.CreateObject("Recorder")->AddComponent<FakeRecording>();
        });
        RecordingFeed& feed = view.spectre->recordingFeed;
        feed.micPosition = [this] { return rec->micPosition; };
        feed.currentSamples = [this] { return std::span<const float>(rec->samples); };
        feed.captureClip = [this] { return rec->capture; };
        feed.originalLength = [this] { return rec->originalLength; };
        feed.recFlag = [this] { return rec->recFlag; };
        feed.isPlayState = [this] { return rec->isPlayState; };
        feed.aSrc = [this] { return rec->player; };
        feed.currentTime = [this] { return rec->currentTime; };
        // The first frame: the marker hides itself.
        rt.Step();
    }
    void TearDown() override {
        rt.scene().Teardown();
        Settings::ResetToInitialValues();
    }

    // Runs frames until the game clock reaches `seconds` after the time `from`.
    void StepFor(float seconds) {
        const double end = rt.scene().clock.time + double(seconds) - 1e-6;
        while (rt.scene().clock.time < end) rt.Step();
    }
    float Now() { return float(rt.scene().clock.time); }

    // Samples of `seconds` at the game's rate, all `value`.
    static std::vector<float> Constant(float seconds, float value) {
        return std::vector<float>(size_t(seconds * float(Settings::sampleRate)), value);
    }

    Spectre& track() { return *view.spectre; }

    HeadlessRuntime rt;
    TrackView view;
    FakeRecording* rec = nullptr;
};
