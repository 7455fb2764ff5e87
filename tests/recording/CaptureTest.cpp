// Starting the capture, the per-frame copy and the newest-sample search, and taking a stopped recording
// out of the looping buffer (across its wrap, at the stop, at the 60-s limit).
#include <cmath>
#include <random>

#include "recording/RecorderScene.h"

using namespace rectest;

namespace {

// The search as the recorder's design describes it, on whole copies of the capture every frame: the
// reference the recorder's frame-by-frame copy must match.
struct WholeCopySearch {
    std::vector<float> cur, last;
    int oldTemp = 0;
    std::string positionText, latencyText;

    explicit WholeCopySearch(size_t n) : cur(n, 0.f), last(n, 0.f) {}

    int Frame(const CaptureBuffer& capture) {
        const int n = int(cur.size());
        const int p = int(capture.Snapshot(cur));
        for (int i = 0; i < kRate && i < n; ++i) {
            const int idx = ((p - i) % n + n) % n;
            if (std::fabs(cur[size_t(idx)] - last[size_t(idx)]) > 0.01f) {
                if (idx < oldTemp) last = cur;
                oldTemp = idx;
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
    EXPECT_EQ(recorder->recCurrent_SamplesData.size(), n);
    EXPECT_EQ(recorder->recLastSamplesData().size(), n);
    EXPECT_EQ(view.spectre->samplesData.size(), n);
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

TEST_F(Capture, TheFrameByFrameCopyMatchesAWholeCopyEveryFrameOverSeveralWraps) {
    Build();
    // A short buffer (4 s) goes round three times in 12 s.
    Settings::clipLength = 3;
    recorder->InitMicrophone();
    ASSERT_TRUE(RunUntil([&] { return recorder->isMicrophoneInitialized; }, 3.f));
    const size_t n = size_t(4 * kRate);
    ASSERT_EQ(recorder->recCurrent_SamplesData.size(), n);
    WholeCopySearch model(n);
    Feed(Bursts(13.f, 7));
    CaptureBuffer* capture = CaptureBuf();
    ASSERT_NE(capture, nullptr);
    int wraps = 0, silentFrames = 0, previous = 0;
    for (int frame = 0; frame < 12 * 60; ++frame) {
        Step();
        const int want = model.Frame(*capture);
        ASSERT_EQ(recorder->micPosition, want) << "frame " << frame;
        if (want < previous) ++wraps;
        if (want == int(capture->Position())) ++silentFrames;
        previous = want;
        ASSERT_EQ(micPositionText->text, model.positionText) << "frame " << frame;
        ASSERT_EQ(micLatencyText->text, model.latencyText) << "frame " << frame;
        ASSERT_TRUE(recorder->recCurrent_SamplesData == model.cur) << "frame " << frame;
        // Every index the next search can read: the second before the write position and the position.
        const int p = int(capture->Position());
        for (int i = 0; i < kRate; ++i) {
            const size_t idx = size_t(((p - i) % int(n) + int(n)) % int(n));
            ASSERT_EQ(recorder->recLastSamplesData()[idx], model.last[idx])
                << "frame " << frame << " index " << idx;
        }
    }
    EXPECT_GE(wraps, 2);
    EXPECT_GT(silentFrames, 0);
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
