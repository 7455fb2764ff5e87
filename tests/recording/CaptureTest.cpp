// Starting the capture, the per-frame copy and the newest-sample search, and taking a stopped recording
// out of the looping buffer (across its wrap, at the stop, at the 60-s limit).
#include <cmath>
#include <random>

#include "recording/RecorderScene.h"

using namespace rectest;

namespace {

// The search as the recorder's design describes it, on a whole copy of the capture every frame (silence
// before `from`, the first sample of a take): the reference the recorder's frame-by-frame work must match.
struct WholeCopySearch {
    std::vector<float> cur;
    std::string positionText, latencyText;

    explicit WholeCopySearch(size_t n) : cur(n, 0.f) {}

    int Frame(const CaptureBuffer& capture, uint64_t from = 0) {
        const int n = int(cur.size());
        const int p = int(capture.Snapshot(cur));
        const uint64_t total = capture.TotalWritten();
        for (int i = 0; i < kRate && i < n; ++i) {
            const int idx = ((p - i) % n + n) % n;
            // Position p - i holds sample total - 1 - back, back = i - 1 (for i = 0, a lap before).
            const uint64_t back = uint64_t((i + n - 1) % n);
            const bool inTake = back < total && total - 1 - back >= from;
            if (inTake && std::fabs(cur[size_t(idx)]) > 0.01f) {
                positionText = "Mic Position: " + std::to_string(idx) + " / " + std::to_string(n);
                latencyText = "Mic Latency: " + std::to_string(i);
                return idx;
            }
        }
        return p;
    }
};

// Bursts of noise between silences of different lengths, so the newest change lies at varying depths
// and some frames find none.
std::vector<float> Bursts(float seconds, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::uniform_int_distribution<int> length(kRate / 20, kRate * 3 / 2);
    std::vector<float> out;
    bool loud = true;
    while (out.size() < size_t(seconds * kRate)) {
        const int n = length(random);
        for (int k = 0; k < n; ++k) out.push_back(loud ? value(random) : 0.f);
        loud = !loud;
    }
    return out;
}

}  // namespace

class Capture : public RecorderScene {};

TEST_F(Capture, StartsAfterTheFirstWritePositionWithABufferOneSecondLongerThanTheLongestRecording) {
    Build();
    ASSERT_TRUE(recorder->isMicrophoneInitialized);
    EXPECT_FALSE(recorder->cor_InitMicrophone.IsRunning());
    EXPECT_EQ(Settings::clipLength, 60.f);
    ASSERT_TRUE(recorder->clip_Rec);
    const size_t n = size_t(61 * kRate);
    EXPECT_EQ(size_t(recorder->clip_Rec->samples()), n);
    // At rest nothing of a recording's length is held: the device keeps its newest 8 s, no take's copy.
    EXPECT_EQ(CaptureBuf()->Held(), size_t(Recorder::kCaptureHoldSeconds * kRate));
    EXPECT_LE(CaptureBuf()->Held() * sizeof(float), size_t(1) << 20);
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
    EXPECT_EQ(recorder->samplesData.capacity(), 0u);
    EXPECT_EQ(view.spectre->samplesData.capacity(), 0u);
    EXPECT_TRUE(Microphone::IsRecording(kMic));
    EXPECT_EQ(recorder->pinkNoise().size(), 44100u);
}

// A backend whose device opens but never delivers a sample.
class StuckMicrophone final : public MicrophoneBackend {
  public:
    struct Session final : CaptureSession {
        bool Active() override { return true; }
    };
    std::vector<std::string> DeviceNames() override { return {"Stuck"}; }
    std::unique_ptr<CaptureSession> Open(const std::string&, int, std::shared_ptr<CaptureBuffer>) override {
        return std::make_unique<Session>();
    }
};

TEST_F(Capture, ANoDeviceListOrACaptureThatNeverStartsIsLoggedAndLeavesTheRecorderWithoutCapture) {
    struct Case {
        const char* name;
        std::function<void(HeadlessMicrophone&)> setUp;
        const char* logLine;
    };
    const Case cases[] = {
        {"no device", [](HeadlessMicrophone& m) { m.SetDevices({}); }, "no microphone found"},
        {"never starts",
         [](HeadlessMicrophone&) { Microphone::InstallBackend(std::make_unique<StuckMicrophone>()); },
         "gave no sample within 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mic = &HeadlessMicrophone::Install();
        c.setUp(*mic);
        LogCapture log;
        Build();
        StepSeconds(2.5f);
        EXPECT_FALSE(recorder->isMicrophoneInitialized);
        EXPECT_FALSE(recorder->cor_InitMicrophone.IsRunning());
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logLine));
        // Nothing starts without a capture, and nothing breaks.
        recorder->RecordOriginal_StartStop();
        EXPECT_FALSE(recorder->recFlag);
        Step(3);
        rt.scene().Teardown();
    }
}

// A browser's capture: the permission prompt and the audio's wait for the first tap last as long as the
// player likes, and a refusal ends the capture at once.
TEST_F(Capture, TheStartLimitCountsFromWhenTheBrowserLetsTheCaptureRun) {
    struct Case {
        const char* name;
        MicrophoneAccess after;
        bool stuck;  // the device opens but never delivers
        bool initialized;
        const char* logLine;
    };
    const Case cases[] = {
        {"allowed after a long wait", MicrophoneAccess::Open, false, true, "capturing from"},
        {"refused after a wait", MicrophoneAccess::Refused, false, false, "is refused or missing"},
        {"allowed, then silent", MicrophoneAccess::Open, true, false, "gave no sample within 2 s"},
    };
    MicrophoneAccess access = MicrophoneAccess::Waiting;
    Microphone::SetAccessProbe([&] { return access; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access = MicrophoneAccess::Waiting;
        mic = &HeadlessMicrophone::Install();
        if (c.stuck) Microphone::InstallBackend(std::make_unique<StuckMicrophone>());
        LogCapture log;
        Build();
        // The headless device delivers silence all along, as SDL's capture gives a buffer of it at once:
        // neither starts the recorder while the page waits.
        StepSeconds(5.f);
        EXPECT_TRUE(recorder->cor_InitMicrophone.IsRunning());
        EXPECT_FALSE(recorder->isMicrophoneInitialized);
        EXPECT_FALSE(log.Contains(LogLevel::Error, ""));

        access = c.after;
        StepSeconds(1.f);
        // The limit counts from the end of the wait.
        if (c.stuck) {
            EXPECT_TRUE(recorder->cor_InitMicrophone.IsRunning());
        }
        StepSeconds(1.5f);
        EXPECT_FALSE(recorder->cor_InitMicrophone.IsRunning());
        EXPECT_EQ(recorder->isMicrophoneInitialized, c.initialized);
        EXPECT_TRUE(log.Contains(c.initialized ? LogLevel::Info : LogLevel::Error, c.logLine));
        if (!c.initialized) {
            EXPECT_FALSE(Microphone::IsRecording(c.stuck ? "Stuck" : kMic));
        }
        rt.scene().Teardown();
    }
    Microphone::SetAccessProbe({});
}

TEST_F(Capture, WithoutThePermissionTheLabelShowsAndNoCaptureStarts) {
    Permissions::SetMicrophone(false);
    Build();
    StepSeconds(0.5f);
    EXPECT_FALSE(recorder->isMicrophoneInitialized);
    EXPECT_FALSE(recorder->clip_Rec);
    EXPECT_FALSE(permissionLabel->isHided);
    EXPECT_FALSE(Microphone::IsRecording(kMic));
}

TEST_F(Capture, AMicDeviceOutsideTheListSelectsTheFirstDevice) {
    mic->SetDevices({"First", "Second"});
    Build();
    Settings::micDevice = 5;
    recorder->InitMicrophone();
    RunUntil([&] { return recorder->isMicrophoneInitialized; }, 3.f);
    EXPECT_EQ(recorder->captureDevice(), "First");
    Settings::micDevice = 1;
    recorder->InitMicrophone();
    RunUntil([&] { return recorder->isMicrophoneInitialized; }, 3.f);
    EXPECT_EQ(recorder->captureDevice(), "Second");
    EXPECT_FALSE(Microphone::IsRecording("First"));
}

TEST_F(Capture, ThePositionAndTheTakesCopyMatchAWholeCopyEveryFrameOverSeveralWraps) {
    Build();
    // Positions round 13 s, of which the device keeps 8: two wraps at rest, then a take of 6 s across
    // the third.
    Settings::clipLength = 12;
    recorder->InitMicrophone();
    ASSERT_TRUE(RunUntil([&] { return recorder->isMicrophoneInitialized; }, 3.f));
    const size_t n = size_t(13 * kRate);
    ASSERT_EQ(size_t(recorder->clip_Rec->samples()), n);
    WholeCopySearch model(n);
    Feed(Bursts(45.f, 7));
    CaptureBuffer* capture = CaptureBuf();
    ASSERT_NE(capture, nullptr);
    int wraps = 0, silentFrames = 0, previous = 0;
    uint64_t takeFrom = 0;
    for (int frame = 0; frame < 41 * 60; ++frame) {
        if (frame == 35 * 60) {
            recorder->RecordOriginal_StartStop();
            ASSERT_TRUE(recorder->recFlag);
            takeFrom = capture->TotalWritten();
        }
        Step();
        const bool inTake = frame >= 35 * 60;
        const int want = model.Frame(*capture, takeFrom);
        ASSERT_EQ(recorder->micPosition, want) << "frame " << frame;
        if (want < previous) ++wraps;
        if (want == int(capture->Position())) ++silentFrames;
        previous = want;
        ASSERT_EQ(micPositionText->text, model.positionText) << "frame " << frame;
        ASSERT_EQ(micLatencyText->text, model.latencyText) << "frame " << frame;
        if (!inTake) {
            ASSERT_TRUE(recorder->recCurrent_SamplesData.empty()) << "frame " << frame;
            continue;
        }
        // The take's copy: the capture at the take's positions, silence everywhere else.
        const auto& copy = recorder->recCurrent_SamplesData;
        ASSERT_EQ(copy.size(), n);
        const uint64_t total = capture->TotalWritten();
        for (uint64_t k = 0; k < n; ++k) {
            const size_t idx = size_t(k);
            const uint64_t back = (total % n + n - 1 - k) % n;  // position k holds sample total - 1 - back
            const bool taken = back < total && total - 1 - back >= takeFrom;
            ASSERT_EQ(copy[idx], taken ? model.cur[idx] : 0.f) << "frame " << frame << " index " << idx;
        }
    }
    EXPECT_GE(wraps, 3);
    EXPECT_GT(silentFrames, 0);
    recorder->RecordOriginal_StartStop();
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
}

TEST_F(Capture, WithNoChangeWithinOneSecondThePositionIsTheWritePositionAndTheTextsStay) {
    Build();
    Feed(Concat({Bursts(0.5f, 3), Silence(3.f)}));
    StepSeconds(1.f);
    const std::string position = micPositionText->text;
    EXPECT_FALSE(position.empty());
    StepSeconds(2.f);
    EXPECT_EQ(recorder->micPosition, int(CaptureBuf()->Position()));
    EXPECT_EQ(micPositionText->text, position);
}

// Index-coded samples through the file microphone: the capture sample k holds Code(k).
class CaptureFile : public RecorderScene {
  protected:
    void UseCodedFile(float seconds) {
        std::vector<float> coded(size_t(seconds * kRate));
        for (size_t k = 0; k < coded.size(); ++k) coded[k] = Code(k);
        auto path = testenv::FreshDir("coded") / "coded.wav";
        WriteFloatWav(path, coded);
        Microphone::SetFilePath(path.string());
        mic->SetDevices({});
    }
    // The recording holds the stream's samples first .. first + size - 1, each once, in order.
    static void ExpectContiguous(const std::vector<float>& rec, uint64_t first) {
        for (size_t i = 0; i < rec.size(); ++i)
            ASSERT_EQ(Decode(rec[i]), (first + i) % (uint64_t(1) << 21))
                << "sample " << i << " of " << rec.size();
    }
};

TEST_F(CaptureFile, TheSixtySecondOriginalComesOutWholeAcrossTheWrapOfTheCaptureBuffer) {
    UseCodedFile(125.f);
    Build(Debugging());
    ASSERT_TRUE(recorder->isMicrophoneInitialized);
    ASSERT_EQ(Microphone::devices().size(), 1u);
    // Start half-way round the buffer, so the recording runs across its end.
    StepSeconds(30.f);
    recorder->RecordOriginal_StartStop();
    const uint64_t first = CaptureBuf()->TotalWritten();
    ASSERT_TRUE(RunUntil([&] { return !recorder->recFlag; }, 62.f));
    const uint64_t stop = CaptureBuf()->TotalWritten();
    ASSERT_TRUE(recorder->debugClipOriginal);
    const std::vector<float> rec = recorder->debugClipOriginal->GetAll();
    EXPECT_GE(rec.size(), size_t(59.5 * kRate));
    EXPECT_EQ(rec.size(), stop - first);
    EXPECT_LT(rec.size(), size_t(61 * kRate));
    ExpectContiguous(rec, first);
    EXPECT_EQ(menu->mBtn_Step0_Record->GetState(), 0);
}

TEST_F(CaptureFile, AStopBetweenFramesTakesTheSamplesUpToTheStopNotThoseOfALoopBefore) {
    // The scene's clock plus a lead: samples that arrive after a frame, as a device thread delivers them.
    double lead = 0;
    AudioClock::Set([&] { return rt.scene().clock.realtimeSinceStartup + lead; });
    UseCodedFile(200.f);
    Build(Debugging());
    auto advance = [&](double) { Step(); };
    // Fill the buffer once, so stale samples would differ from the recording's.
    for (int i = 0; i < 62 * 60; ++i) advance(1.0 / 60);
    ASSERT_TRUE(recorder->isMicrophoneInitialized);
    recorder->RecordOriginal_StartStop();
    const uint64_t first = CaptureBuf()->TotalWritten();
    for (int i = 0; i < 2 * 60; ++i) advance(1.0 / 60);
    // 12 ms of samples arrive after the last frame's copy, then the player presses stop.
    lead = 0.012;
    recorder->RecordOriginal_StartStop();
    const uint64_t stop = CaptureBuf()->TotalWritten();
    ASSERT_TRUE(recorder->debugClipOriginal);
    const auto rec = recorder->debugClipOriginal->GetAll();
    EXPECT_EQ(rec.size(), stop - first);
    ExpectContiguous(rec, first);
}

TEST_F(CaptureFile, ARecordingLongerThanTheBufferKeepsItsNewestSamplesContiguous) {
    UseCodedFile(130.f);
    Build(Debugging());
    StepSeconds(1.f);
    recorder->RecordOriginal_StartStop();
    // The automatic stop is measured by the timer: a game clock running at half speed lets the
    // recording outgrow the buffer.
    Time::SetTimeScale(0.5f);
    LogCapture log;
    ASSERT_TRUE(RunUntil([&] { return !recorder->recFlag; }, 130.f));
    Time::SetTimeScale(1.f);
    const uint64_t stop = CaptureBuf()->TotalWritten();
    const auto rec = recorder->debugClipOriginal->GetAll();
    const size_t n = size_t(61 * kRate);
    EXPECT_EQ(rec.size(), n - 1);
    ExpectContiguous(rec, stop - (n - 1));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "longer than the capture buffer"));
}

TEST_F(CaptureFile, ATakeStartedAfterALongRestComesOutWholeAndTheRestHoldsNoCopy) {
    UseCodedFile(250.f);
    Build(Debugging());
    // Nearly four rounds of the capture's positions and 25 of what its device keeps.
    StepSeconds(200.f);
    ASSERT_TRUE(recorder->isMicrophoneInitialized);
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
    recorder->RecordOriginal_StartStop();
    const uint64_t first = CaptureBuf()->TotalWritten();
    StepSeconds(20.f);
    recorder->RecordOriginal_StartStop();
    const uint64_t stop = CaptureBuf()->TotalWritten();
    const auto rec = recorder->debugClipOriginal->GetAll();
    EXPECT_EQ(rec.size(), stop - first);
    EXPECT_GE(rec.size(), size_t(19.9 * kRate));
    ExpectContiguous(rec, first);
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
}

TEST_F(CaptureFile, AFrameLaterThanWhatTheDeviceKeepsLosesTheSamplesBetweenAndSaysSo) {
    double lead = 0;
    AudioClock::Set([&] { return rt.scene().clock.realtimeSinceStartup + lead; });
    UseCodedFile(60.f);
    Build(Debugging());
    StepSeconds(1.f);
    recorder->RecordOriginal_StartStop();
    const uint64_t first = CaptureBuf()->TotalWritten();
    StepSeconds(1.f);
    const uint64_t beforeGap = CaptureBuf()->TotalWritten();
    LogCapture log;
    // The device delivers 10 s before the next frame copies: the oldest 2 s of them are gone.
    lead = 10.0;
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not copied in time"));
    recorder->RecordOriginal_StartStop();
    const uint64_t stop = CaptureBuf()->TotalWritten();
    const auto rec = recorder->debugClipOriginal->GetAll();
    ASSERT_EQ(rec.size(), stop - first);
    const uint64_t kept = uint64_t(Recorder::kCaptureHoldSeconds) * kRate;
    const uint64_t lostFrom = beforeGap - first, lostTo = stop - kept - first;
    ASSERT_LT(lostFrom, lostTo);
    // Before the gap and the newest 8 s: the samples as captured; in between silence, not stale samples.
    for (uint64_t i = 0; i < rec.size(); ++i) {
        if (i >= lostFrom && i < lostTo)
            ASSERT_EQ(rec[size_t(i)], 0.f) << "sample " << i;
        else
            ASSERT_EQ(Decode(rec[size_t(i)]), (first + i) % (uint64_t(1) << 21)) << "sample " << i;
    }
}
