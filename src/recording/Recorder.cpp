#include "recording/Recorder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "dsp/RoundProcessing.h"
#include "platform/AudioSource.h"
#include "platform/CaptureBuffer.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Permissions.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "recording/Globals.h"
#include "recording/Settings.h"
#include "recording/Timer.h"
#include "ui/Lang.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

#include "display/CameraController.h"
#include "display/CheckFinish.h"
#include "display/SegmentLine.h"
#include "display/Spectre.h"
#include "outreach/Donate.h"

namespace {

const bool kStaticsReset = Scene::AddStaticReset([] { Recorder::main = nullptr; });

Menu* TheMenu() {
    return Menu::main;
}

void SetButtonState(const Ref<MenuButton>& button, int state) {
    if (button) button->SetState(state);
}

void SetInteractable(const Ref<MenuButton>& button, bool state) {
    if (button) button->SetInteractable(state);
}

// Index of the newest sample in the contiguous run [lo, hi] (walked from hi down) whose value differs from
// `last` by more than 0.01, or -1. Blocks are tested whole first, which the compiler vectorises.
int64_t NewestChange(const float* cur, const float* last, int64_t lo, int64_t hi) {
    constexpr int64_t kBlock = 64;
    int64_t top = hi;
    while (top >= lo) {
        const int64_t bottom = std::max(lo, top - kBlock + 1);
        bool any = false;
        for (int64_t i = bottom; i <= top; ++i) any |= std::fabs(cur[i] - last[i]) > 0.01f;
        if (any)
            for (int64_t i = top; i >= bottom; --i)
                if (std::fabs(cur[i] - last[i]) > 0.01f) return i;
        top = bottom - 1;
    }
    return -1;
}

// A new, empty strip for the original, the current one of the track.
void NewOriginalStrip(Spectre& spectre) {
    spectre.segmentOriginal = std::make_shared<Spectre::Segment>(true);
    spectre.segmentOriginal->SetActive(true);
    spectre.segmentOriginal->SetName("SpectreOriginal");
    spectre.segmentCurrent = spectre.segmentOriginal;
}

}  // namespace

// --- Lifecycle ------------------------------------------------------------------------------------------

void Recorder::Awake() {
    if (!main) main = this;
}

void Recorder::OnDestroy() {
    if (main == this) main = nullptr;
}

void Recorder::Start() {
    BindRecordingFeed();
    pinkNoiseSamples = MakePinkNoise(uint32_t(Random::NextInt32()));
    if (!Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone)) {
        Log::Warning("Recorder: the microphone permission is not granted; nothing can be recorded");
        if (Menu* menu = TheMenu(); menu && menu->label_PermissionMicrophone)
            menu->label_PermissionMicrophone->Show();
        return;
    }
    watchDevices_ = true;
    InitMicrophone();
}

void Recorder::BindRecordingFeed() {
    if (!Spectre::main) return;
    RecordingFeed& feed = Spectre::main->recordingFeed;
    Ref<Recorder> self(this);
    feed.micPosition = [self] { return self ? self->micPosition : 0; };
    feed.currentSamples = [self] {
        return self ? std::span<const float>(self->recCurrent_SamplesData) : std::span<const float>{};
    };
    feed.captureClip = [self] { return self ? self->clip_Rec : nullptr; };
    feed.originalLength = [self] { return self && self->clip_Original ? self->clip_Original->samples() : 0; };
    feed.recFlag = [self] { return self && self->recFlag; };
    feed.isPlayState = [self] { return self && self->isPlayState; };
    feed.aSrc = [self] { return self ? self->aSrc.get() : nullptr; };
    feed.currentTime = [] { return Timer::main ? Timer::main->currentTime : 0.f; };
}

void Recorder::OnApplicationQuit() {
    if (!captureDevice_.empty()) Microphone::End(captureDevice_);
}

// --- Capture --------------------------------------------------------------------------------------------

void Recorder::InitMicrophone() {
    const std::vector<std::string> names = Settings::GetMicDevices();
    seenDevices_ = names;
    if (names.empty()) {
        isMicrophoneInitialized = false;
        cor_InitMicrophone.Stop();
        Log::Error("Recorder: no microphone found; nothing can be recorded");
        return;
    }
    const int index =
        Settings::micDevice >= 0 && Settings::micDevice < int(names.size()) ? Settings::micDevice : 0;
    chosenDevice_ = names[size_t(index)];
    StartCapture(chosenDevice_);
}

void Recorder::StartCapture(const std::string& device) {
    isMicrophoneInitialized = false;
    cor_InitMicrophone.Stop();
    for (const auto& name : Microphone::devices())
        if (Microphone::IsRecording(name)) Microphone::End(name);
    captureBuffer_ = nullptr;
    clip_Rec.reset();

    captureDevice_ = device;
    const int seconds = int(Settings::clipLength) + kCaptureSpareSeconds;
    clip_Rec = Microphone::Start(captureDevice_, true, seconds, Settings::sampleRate);
    if (clip_Rec) captureBuffer_ = dynamic_cast<CaptureBuffer*>(&clip_Rec->storage());
    if (!captureBuffer_) {
        Log::Error("Recorder: the capture on '" + captureDevice_ +
                   "' did not start; nothing can be recorded");
        clip_Rec.reset();
        return;
    }

    const size_t n = size_t(clip_Rec->samples());
    recCurrent_SamplesData.assign(n, 0.f);
    recLast_SamplesData.assign(n, 0.f);
    samplesData.assign(n, 0.f);
    if (Spectre::main) Spectre::main->samplesData.assign(n, 0.f);
    copiedTotal_ = 0;
    recStartTotal_ = 0;
    carryEnd_ = 0;
    oldTempMicPosition = 0;
    micPosition = 0;
    RestartTask(cor_InitMicrophone, InitMicrophoneTask());
}

Task Recorder::InitMicrophoneTask() {
    const double start = Time::realtimeSinceStartup();
    const std::string device = captureDevice_;
    while (Microphone::GetPosition(device) <= 0) {
        if (!Microphone::IsRecording(device)) {
            Log::Error("Recorder: the capture on '" + device + "' stopped before its first sample");
            co_return;
        }
        if (Time::realtimeSinceStartup() - start >= double(kMicStartLimit)) {
            Log::Error("Recorder: the microphone '" + device +
                       "' gave no sample within 2 s; nothing can be recorded");
            Microphone::End(device);
            co_return;
        }
        co_await NextFrame{};
    }
    isMicrophoneInitialized = true;
    Log::Info("Recorder: capturing from '" + device + "'");
    if (reconnecting_) {
        reconnecting_ = false;
        onMicrophoneBack.Invoke();
    }
}

void Recorder::ReleaseRecordButton(MenuButton* button) {
    if (!button) return;
    button->SetState(0);
    // A press still held (hold mode, or a key) ends here: its release finds nothing to stop.
    button->Reset();
}

void Recorder::CaptureLost() {
    Log::Warning("Recorder: the microphone '" + captureDevice_ + "' went away; the capture stopped");
    Menu* menu = TheMenu();
    // The round's recordings stay whatever happens to the take.
    bool kept = stepNum > 0;
    if (recFlag) {
        // The take so far, as the player's stop takes it: the copy already holds every sample the device
        // delivered before it went.
        if (stepNum == 0) {
            StopRecordOriginal();
            lostDuringOriginal_ = true;
            if (menu) ReleaseRecordButton(menu->mBtn_Step0_Record.get());
        } else {
            StopRecordSolve();
            kept = true;
            if (menu) ReleaseRecordButton(menu->mBtn_Step1_RecordSolveSegment.get());
        }
    }
    isMicrophoneInitialized = false;
    Microphone::End(captureDevice_);
    // The next frame's watch looks at the list afresh (another device may stand in at once).
    seenDevices_ = {std::string()};
    reconnecting_ = true;
    if (!lostDuringOriginal_) onMicrophoneLost.Invoke(kept);
}

void Recorder::WatchDevices() {
    if (!watchDevices_ || cor_InitMicrophone.IsRunning() || recFlag || processingOriginal()) return;
    if (isMicrophoneInitialized) {
        // On a stand-in: back to the chosen device when it is there again.
        if (chosenDevice_.empty() || captureDevice_ == chosenDevice_) return;
        const std::vector<std::string> names = Settings::GetMicDevices();
        if (names == seenDevices_) return;
        seenDevices_ = names;
        if (std::find(names.begin(), names.end(), chosenDevice_) == names.end()) return;
        Log::Info("Recorder: the microphone '" + chosenDevice_ + "' is back; the capture moves to it");
        reconnecting_ = true;
        StartCapture(chosenDevice_);
        return;
    }
    const std::vector<std::string> names = Settings::GetMicDevices();
    if (names == seenDevices_) return;
    seenDevices_ = names;
    if (names.empty()) return;
    // The lost device when it is back, else the settings' choice, else the first.
    std::string device = names.front();
    if (std::find(names.begin(), names.end(), chosenDevice_) != names.end())
        device = chosenDevice_;
    else if (std::find(names.begin(), names.end(), captureDevice_) != names.end())
        device = captureDevice_;
    else if (Settings::micDevice >= 0 && Settings::micDevice < int(names.size()))
        device = names[size_t(Settings::micDevice)];
    Log::Info("Recorder: the microphone list changed; the capture starts on '" + device + "'");
    reconnecting_ = true;
    StartCapture(device);
}

int Recorder::UpdateCaptureCopy() {
    if (!captureBuffer_ || recCurrent_SamplesData.empty()) return 0;
    const uint64_t n = recCurrent_SamplesData.size();
    // The position first, then the samples before it (the capture's own rule for a consistent copy).
    captureBuffer_->CatchUp();
    const uint64_t total = captureBuffer_->TotalWritten();
    if (total > copiedTotal_) {
        // Samples older than one loop are gone: a copy that fell that far behind takes the newest loop.
        const uint64_t from = std::max(copiedTotal_, total > n ? total - n : 0);
        float* cur = recCurrent_SamplesData.data();
        // The old value of each index written for the first time since the wrap goes to the snapshot
        // before it is overwritten.
        if (carryEnd_ > from) {
            const uint64_t end = std::min(total, carryEnd_);
            for (uint64_t s = from; s < end;) {
                const uint64_t at = s % n;
                const uint64_t run = std::min(end - s, n - at);
                std::memcpy(recLast_SamplesData.data() + at, cur + at, size_t(run) * sizeof(float));
                s += run;
            }
        }
        for (uint64_t s = from; s < total;) {
            const uint64_t at = s % n;
            const uint64_t run = std::min(total - s, n - at);
            captureBuffer_->Read(size_t(at), cur + at, size_t(run));
            s += run;
        }
        copiedTotal_ = total;
    }
    const uint64_t position = total % n;
    // The next index to be written still holds its value from the wrap.
    if (carryEnd_ > total) recLast_SamplesData[position] = recCurrent_SamplesData[position];
    return int(position);
}

void Recorder::SnapshotAtWrap(int position) {
    const int64_t n = int64_t(recCurrent_SamplesData.size());
    // The search reads at most one second before the write position, and the position only moves on:
    // the second before it now, and from here every index as it is written, is all the snapshot needs.
    const int64_t window = std::min<int64_t>(Settings::sampleRate, n);
    for (int64_t k = 0; k < window; ++k) {
        int64_t at = (int64_t(position) - k) % n;
        if (at < 0) at += n;
        recLast_SamplesData[size_t(at)] = recCurrent_SamplesData[size_t(at)];
    }
    carryEnd_ = copiedTotal_ + uint64_t(n);
}

int Recorder::GetActualMicPosition() {
    const int p = UpdateCaptureCopy();
    const int64_t n = int64_t(recCurrent_SamplesData.size());
    if (n == 0) return p;
    const int64_t span = std::min<int64_t>(Settings::sampleRate, n);
    const float* cur = recCurrent_SamplesData.data();
    const float* last = recLast_SamplesData.data();
    // The second before p, newest first: [p - span + 1, p], running back across the start.
    int64_t idx = NewestChange(cur, last, std::max<int64_t>(0, p - span + 1), p);
    if (idx < 0 && p - span + 1 < 0) idx = NewestChange(cur, last, n + (p - span + 1), n - 1);
    if (idx < 0) return p;

    const int64_t latency = (int64_t(p) - idx + n) % n;
    if (idx < oldTempMicPosition) SnapshotAtWrap(p);
    oldTempMicPosition = int(idx);
    if (txt_micPosition)
        txt_micPosition->text = "Mic Position: " + std::to_string(idx) + " / " + std::to_string(n);
    if (txt_micLatency) txt_micLatency->text = "Mic Latency: " + std::to_string(latency);
    return int(idx);
}

// --- The per-frame loop ---------------------------------------------------------------------------------

void Recorder::SetCurrentSlider(float value) {
    if (Spectre::main && Spectre::main->segmentCurrent) Spectre::main->segmentCurrent->SliderPosition(value);
}

void Recorder::Update() {
    // The M key brings up the donation panel at any time, also when the capture never started.
    if (Input::GetKeyDown(KeyCode::M) && Donate::main) Donate::main->ShowByKey();
    if (isMicrophoneInitialized && !Microphone::IsRecording(captureDevice_)) CaptureLost();
    WatchDevices();
    if (!isMicrophoneInitialized) return;
    micPosition = GetActualMicPosition();
    Menu* menu = TheMenu();
    const float elapsed = Timer::main ? Timer::main->currentTime : 0.f;
    if (recFlag) {
        if (stepNum == 0 && elapsed >= kOriginalLimit) {
            StopRecordOriginal();
            if (menu) SetButtonState(menu->mBtn_Step0_Record, 0);
        }
        if (recFlag && stepNum == 1 && elapsed >= kSolveLimit) {
            StopRecordSolve();
            if (menu) SetButtonState(menu->mBtn_Step1_RecordSolveSegment, 0);
        }
    }
    if (!isPlayState) return;

    if (!aSrc || !aSrc->isPlaying()) {
        isPlayState = false;
        SetCurrentSlider(0);
        if (menu) {
            SetButtonState(menu->mBtn_Step1_PlaySegment, 0);
            SetButtonState(menu->mBtn_Step1_PlayImitation, 0);
            SetButtonState(menu->mBtn_Step3_PlaySolve, 0);
            SetButtonState(menu->mBtn_Step4_PlayOriginal, 0);
        }
        if (stepNum == 1) {
            bool cameraMoving = false;
            cameraMoving = CameraController::main && CameraController::main->cor_MoveTo;
            if (!cameraMoving) {
                if (menu) SetInteractable(menu->mBtn_Step1_RecordSolveSegment, true);
                return;
            }
            RestartTask(cor_SetInteractable, SetInteractableTask());
        }
        // A result stopped by starting over was not heard to its end: the step change to 0 is under way,
        // and moving on to step 4 now would bring the final view's buttons up over the first step.
        if (stepNum == 3 && !(menu && menu->cor_ShowLabelsForStep.IsRunning())) {
            if (menu) menu->ShowButtonOriginal();
            stepNum = 4;
            if (CameraController::main) CameraController::main->MoveToPoint(0);
        }
        if (stepNum == 4) {
            if (menu) {
                SetInteractable(menu->mBtn_Step4_PlayOriginal, true);
                SetInteractable(menu->mBtn_Step3_PlaySolve, true);
            }
            if (CameraController::main) CameraController::main->MoveToPoint(0);
        }
    } else if (!recFlag) {
        const AudioClipPtr& clip = aSrc->clip();
        if (clip && clip->length() > 0) SetCurrentSlider(aSrc->time() / clip->length());
    }
}

Task Recorder::SetInteractableTask() {
    while (true) {
        bool moving = false;
        moving = CameraController::main && CameraController::main->cor_MoveTo;
        if (!moving) break;
        co_await NextFrame{};
    }
    if (!aSrc || !aSrc->isPlaying())
        if (Menu* menu = TheMenu()) SetInteractable(menu->mBtn_Step1_RecordSolveSegment, true);
    cor_SetInteractable.Reset();
}

// --- Recording ------------------------------------------------------------------------------------------

void Recorder::RecordOriginal_StartStop() {
    if (recFlag)
        StopRecordOriginal();
    else
        RecordOriginal();
}

void Recorder::RecordSolve_StartStop() {
    if (recFlag)
        StopRecordSolve();
    else
        RecordSolve();
}

void Recorder::RecordOriginal() {
    Menu* menu = TheMenu();
    if (processingOriginal()) {
        Log::Warning("Recorder: the last original is still being processed; the recording does not start");
        if (menu) SetButtonState(menu->mBtn_Step0_Record, 0);
        return;
    }
    if (!isMicrophoneInitialized) {
        Log::Warning("Recorder: no microphone capture runs; the recording does not start");
        if (menu) ReleaseRecordButton(menu->mBtn_Step0_Record.get());
        if (!cor_InitMicrophone.IsRunning()) onRecordWithoutMicrophone.Invoke();
        return;
    }
    recFlag = true;
    recStartSample = UpdateCaptureCopy();
    recStartTotal_ = copiedTotal_;
    if (aSrc) aSrc->Stop();
    if (Timer::main) Timer::main->StartTimer();
    originalFromFile_ = false;
    if (Spectre* spectre = Spectre::main) {
        NewOriginalStrip(*spectre);
        spectre->StartDrawPeaks();
    }
    if (CameraController::main) CameraController::main->FollowTrack(true);
    if (menu && menu->mBtn_Step0_Settings) menu->mBtn_Step0_Settings->SetInteractable(false);
    isPlayState = true;
}

void Recorder::TakeStoppedRecording() {
    const uint64_t n = recCurrent_SamplesData.size();
    const uint64_t length = copiedTotal_ - recStartTotal_;
    int start = recStartSample;
    if (n > 0 && length >= n) {
        // The capture went round while recording: the buffer holds only the newest loop, so the recording
        // keeps its newest n - 1 samples (a whole loop would read as an empty stretch).
        Log::Warning("Recorder: the recording ran " + std::to_string(length) +
                     " samples, longer than the capture buffer; its last " + std::to_string(n - 1) +
                     " samples are kept");
        start = int((copiedTotal_ - (n - 1)) % n);
    }
    samplesData = TakeRecording(recCurrent_SamplesData, start, recStopSample);
}

void Recorder::StopRecordOriginal() {
    Menu* menu = TheMenu();
    recFlag = false;
    // The copy is brought up to the stop, so the recording's last frame holds its own samples.
    recStopSample = UpdateCaptureCopy();
    if (aSrc) aSrc->Stop();
    TakeStoppedRecording();
    if (debug) {
        debugClipOriginal = AudioClip::FromSamples("Clip_Original", std::span<const float>(samplesData),
                                                   Settings::sampleRate);
        debugListClipsSolve.clear();
    }
    if (Timer::main) Timer::main->StopTimer();
    const float duration = Timer::main ? Timer::main->currentTime : 0.f;

    // The processing of a long original takes longer than a frame: it runs on a helper thread while the
    // frames go on, and the task below takes the result in the first frame after it is done. It reads the
    // slice-length and normalising settings, so the settings button stays off until then.
    processing_ = std::async(std::launch::async, [raw = std::move(samplesData), duration]() mutable {
        return ProcessOriginal(std::move(raw), duration);
    });
    samplesData.clear();
    if (menu && menu->mBtn_Step0_Settings) menu->mBtn_Step0_Settings->SetInteractableImmediate(false);
    RestartTask(cor_ProcessOriginal, ProcessOriginalTask());
}

void Recorder::OriginalFileComing() {
    originalComing_ = true;
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step0_Settings)
        menu->mBtn_Step0_Settings->SetInteractableImmediate(false);
}

void Recorder::OriginalFileDropped() {
    if (!originalComing_) return;
    originalComing_ = false;
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step0_Settings && stepNum == 0 && !recFlag &&
                                !processingOriginal())
        menu->mBtn_Step0_Settings->SetInteractableImmediate(true);
}

bool Recorder::ProcessOriginalFrom(std::vector<float> samples) {
    originalComing_ = false;
    if (stepNum != 0 || recFlag || processingOriginal()) {
        Log::Warning("Recorder: an original from a file is taken only at step 0, with nothing recording");
        return false;
    }
    const size_t limit = size_t(kOriginalLimit * float(Settings::sampleRate));
    if (samples.size() > limit) {
        Log::Warning("Recorder: the file is longer than " + std::to_string(int(kOriginalLimit)) +
                     " s; its first " + std::to_string(int(kOriginalLimit)) + " s are the original");
        samples.resize(limit);
    }
    StopAudioPlayback();
    const float duration = float(samples.size()) / float(Settings::sampleRate);
    Log::Info("Recorder: an original of " + std::to_string(duration) + " s from a file");
    if (debug) {
        debugClipOriginal =
            AudioClip::FromSamples("Clip_Original", std::span<const float>(samples), Settings::sampleRate);
        debugListClipsSolve.clear();
    }
    Menu* menu = TheMenu();
    originalFromFile_ = true;
    processing_ = std::async(std::launch::async, [raw = std::move(samples), duration]() mutable {
        return ProcessOriginal(std::move(raw), duration);
    });
    if (menu && menu->mBtn_Step0_Settings) menu->mBtn_Step0_Settings->SetInteractableImmediate(false);
    RestartTask(cor_ProcessOriginal, ProcessOriginalTask());
    return true;
}

Task Recorder::ProcessOriginalTask() {
    co_await Until{[this] {
        return processing_.valid() &&
               processing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }};
    OriginalResult result = processing_.get();
    cor_ProcessOriginal.Reset();
    ApplyOriginal(std::move(result));
}

void Recorder::ApplyOriginal(OriginalResult&& result) {
    Menu* menu = TheMenu();
    // A take ended by a lost microphone is told about once its fate is known.
    const bool tellLost = std::exchange(lostDuringOriginal_, false);
    if (menu && menu->mBtn_Step0_Settings) menu->mBtn_Step0_Settings->SetInteractableImmediate(true);
    samplesData = std::move(result.samplesData);
    if (result.spectreThreshold) spectreThreshold = *result.spectreThreshold;
    volumeSegments = std::move(result.volumeSegments);

    // The live drawing goes on after a recording refused as too short: the start-over clears it.
    if (result.refused != RefuseReason::TooShort)
        if (Spectre::main && Spectre::main->cor_DrawPeaks.IsRunning()) Spectre::main->StopDrawPeaks();
    if (!result.ok()) {
        Log::Info("Recorder: the original was refused: " + result.reason);
        // A silent file is not the microphone's fault: its own message, and no way to the settings.
        const bool silentFile = originalFromFile_ && result.error == kRoundErrorSilent;
        if (menu) menu->ShowError(silentFile ? kRoundErrorSilentFile : result.error);
        if (tellLost) onMicrophoneLost.Invoke(false);
        return;
    }

    list_trimInfo = std::move(result.list_trimInfo);
    clip_Original = std::move(result.clip_Original);
    if (Spectre* spectre = Spectre::main) {
        // A recording drew its strip live; a file's original gets its strip now, drawn whole.
        if (originalFromFile_ || !spectre->segmentOriginal) NewOriginalStrip(*spectre);
        spectre->segmentOriginal->Recalculate(result.trimmedOriginal);
        spectre->CreateSolveSegments(int(list_trimInfo.size()));
        spectre->CreateAndFillOriginalSegmentsData(list_trimInfo);
        spectre->segmentCurrent = spectre->segmentOriginal;
    }
    clipsSolve.assign(list_trimInfo.size(), nullptr);
    if (CameraController::main) CameraController::main->StopFollow();
    // Nothing of the round before: the progress dots are drawn from the solved count.
    solvedSegments = 0;
    SetSegment(0);
    if (menu) menu->ShowLabelsForStep(1);
    if (tellLost) onMicrophoneLost.Invoke(true);
}

void Recorder::RecordSolve() {
    Menu* menu = TheMenu();
    const int count = int(list_trimInfo.size());
    if (currentSegmentID < 0 || currentSegmentID >= count) {
        // Every slice is solved (or there are none): there is no slice to imitate.
        Log::Warning("Recorder: no slice " + std::to_string(currentSegmentID) + " to record a solve for (" +
                     std::to_string(count) + " slices)");
        if (menu) SetButtonState(menu->mBtn_Step1_RecordSolveSegment, 0);
        return;
    }
    if (!isMicrophoneInitialized) {
        Log::Warning("Recorder: no microphone capture runs; the recording does not start");
        if (menu) ReleaseRecordButton(menu->mBtn_Step1_RecordSolveSegment.get());
        if (!cor_InitMicrophone.IsRunning()) onRecordWithoutMicrophone.Invoke();
        return;
    }
    recFlag = true;
    if (aSrc) aSrc->Stop();
    recStartSample = UpdateCaptureCopy();
    recStartTotal_ = copiedTotal_;
    if (Timer::main) Timer::main->StartTimer();
    if (Spectre* spectre = Spectre::main;
        spectre && currentSegmentID < int(spectre->list_SolveSegments.size())) {
        spectre->segmentCurrent = spectre->list_SolveSegments[size_t(currentSegmentID)];
        spectre->StopUpdateAndSetSegmentPositionsImmediate();
        spectre->segmentCurrent->SetActive(true);
        spectre->segmentCurrent->Clear();
        spectre->StartDrawPeaks();
        spectre->SwitchSpectres(false);
    }
    if (CameraController::main) CameraController::main->FollowTrack(false);
    if (menu && menu->mBtn_Step1_PlaySegment) menu->mBtn_Step1_PlaySegment->SetInteractable(false);
    isPlayState = true;
    // The take belongs to this piece: no moving to another one until it ends.
    if (menu) menu->RefreshPrevNext();
}

void Recorder::DiscardTake() {
    if (!recFlag) return;
    Log::Info(stepNum == 0 ? "Recorder: the take of the original was thrown away"
                           : "Recorder: the take of piece " + std::to_string(currentSegmentID + 1) +
                                 " was thrown away");
    recFlag = false;
    isPlayState = false;
    if (aSrc) aSrc->Stop();
    if (Timer::main) Timer::main->StopTimer();
    if (Spectre::main && Spectre::main->cor_DrawPeaks.IsRunning()) Spectre::main->StopDrawPeaks();
    if (CameraController::main) CameraController::main->StopFollow();
    if (Menu* menu = TheMenu()) {
        ReleaseRecordButton(menu->mBtn_Step0_Record.get());
        ReleaseRecordButton(menu->mBtn_Step1_RecordSolveSegment.get());
        if (menu->mBtn_Step0_Settings) menu->mBtn_Step0_Settings->SetInteractable(true);
        if (menu->mBtn_Step1_PlaySegment) menu->mBtn_Step1_PlaySegment->SetInteractable(true);
        menu->RefreshPrevNext();
    }
}

void Recorder::StopRecordSolve() {
    Menu* menu = TheMenu();
    const int count = int(list_trimInfo.size());
    recFlag = false;
    if (menu && menu->mBtn_Step1_PlaySegment) menu->mBtn_Step1_PlaySegment->SetInteractable(true);
    recStopSample = UpdateCaptureCopy();
    if (Timer::main) Timer::main->StopTimer();
    if (Spectre::main && Spectre::main->cor_DrawPeaks.IsRunning()) Spectre::main->StopDrawPeaks();
    if (currentSegmentID < 0 || currentSegmentID >= count) {
        Log::Warning("Recorder: no slice " + std::to_string(currentSegmentID) + " to store a solve for (" +
                     std::to_string(count) + " slices)");
        return;
    }
    TakeStoppedRecording();
    if (debug)
        debugListClipsSolve.push_back(
            AudioClip::FromSamples("Clip_Solve_" + std::to_string(debugListClipsSolve.size()),
                                   std::span<const float>(samplesData), Settings::sampleRate));

    SolveResult result = ProcessSolve(samplesData, list_trimInfo[size_t(currentSegmentID)]);
    samplesData = std::move(result.samplesData);
    spectreThreshold = result.spectreThreshold;
    volumeSegments = std::move(result.volumeSegments);
    clipsSolve[size_t(currentSegmentID)] = result.clip;
    if (Spectre* spectre = Spectre::main) {
        if (currentSegmentID < int(spectre->list_SolveSegments.size()))
            spectre->list_SolveSegments[size_t(currentSegmentID)]->Recalculate(result.solveSamples);
        spectre->SwitchSpectres(true);
    }
    if (CameraController::main) CameraController::main->StopFollow();
    SetSegment(currentSegmentID + 1);
    if (solvedSegments < currentSegmentID) solvedSegments = currentSegmentID;
    if (currentSegmentID == count) {
        if (Spectre::main && Spectre::main->checkFinish) Spectre::main->checkFinish->Show(0.5f);
        if (menu) menu->ShowLabelsForStep(2);
    }
    if (menu) menu->RefreshPrevNext();
}

void Recorder::StopAudioPlayback() {
    if (aSrc) aSrc->Stop();
    if (stepNum >= 3) {
        if (CameraController::main) {
            CameraController::main->StopFollow();
            CameraController::main->MoveToPoint(1.5f);
        }
    }
}

// --- Slices ---------------------------------------------------------------------------------------------

void Recorder::SetSegment(int val) {
    Menu* menu = TheMenu();
    if (aSrc && aSrc->isPlaying()) aSrc->Stop();
    SetCurrentSlider(0);
    if (Spectre::main) Spectre::main->ConnectRemainingSegments();
    const int count = int(list_trimInfo.size());
    currentSegmentID = std::clamp(val, 0, count);
    if (menu && menu->txt_SegmentID) {
        std::string label;
        if (auto* lang = menu->txt_SegmentID->gameObject()->GetComponent<Lang>()) label = lang->mainString;
        menu->txt_SegmentID->text = label + " " + std::to_string(std::clamp(currentSegmentID + 1, 0, count)) +
                                    "/" + std::to_string(count);
    }
    if (menu && menu->mat_SegmentLine) {
        SegmentLine::Set(*menu->mat_SegmentLine, count, val, solvedSegments);
    }
    if (menu) menu->RefreshPrevNext();
    if (currentSegmentID < count) {
        if (Spectre* spectre = Spectre::main;
            spectre && currentSegmentID < int(spectre->list_SolveSegments.size()))
            spectre->segmentCurrent = spectre->list_SolveSegments[size_t(currentSegmentID)];
        if (CameraController::main) CameraController::main->MoveToSegmentID(currentSegmentID);
        CalculateOriginalSpectreSliceParams();
        if (Spectre::main) Spectre::main->UpdateSegmentPositions();
    } else {
        if (CameraController::main) CameraController::main->MoveToCheckFinish();
    }
}

void Recorder::SetSegmentPrevious() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the piece stays " + std::to_string(currentSegmentID + 1));
        return;
    }
    if (currentSegmentID == int(list_trimInfo.size()))
        if (Menu* menu = TheMenu()) menu->ShowLabelsForStep(1);
    SetSegment(currentSegmentID - 1);
}

void Recorder::SetSegmentNext() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the piece stays " + std::to_string(currentSegmentID + 1));
        return;
    }
    SetSegment(currentSegmentID + 1);
    if (currentSegmentID == int(list_trimInfo.size()))
        if (Menu* menu = TheMenu()) menu->ShowLabelsForStep(2);
}

void Recorder::CalculateOriginalSpectreSliceParams() {
    if (!clip_Original || currentSegmentID < 0 || currentSegmentID >= int(list_trimInfo.size())) return;
    const float length = float(clip_Original->samples());
    const TrimInfo& slice = list_trimInfo[size_t(currentSegmentID)];
    const float from = float(slice.sliceFrom) / length;
    const float to = float(slice.sliceTo) / length;
    if (Spectre::main && Spectre::main->segmentOriginal)
        Spectre::main->segmentOriginal->SetSliceParams(from, to);
}

// --- Playback -------------------------------------------------------------------------------------------

void Recorder::PlayCurrentSegment() {
    if (currentSegmentID < 0 || currentSegmentID >= int(list_trimInfo.size()) || !aSrc) {
        Log::Warning("Recorder: no slice " + std::to_string(currentSegmentID) + " to play");
        if (Menu* menu = TheMenu()) SetButtonState(menu->mBtn_Step1_PlaySegment, 0);
        return;
    }
    aSrc->SetClip(list_trimInfo[size_t(currentSegmentID)].clip);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step1_RecordSolveSegment)
        menu->mBtn_Step1_RecordSolveSegment->SetInteractable(false);
    if (Spectre::main) Spectre::main->segmentCurrent = Spectre::main->segmentOriginal;
    isPlayState = true;
}

AudioClipPtr Recorder::CurrentImitation() const {
    if (currentSegmentID < 0 || currentSegmentID >= int(clipsSolve.size())) return nullptr;
    return clipsSolve[size_t(currentSegmentID)];
}

void Recorder::PlayImitation() {
    const AudioClipPtr clip = CurrentImitation();
    if (recFlag || !clip || !aSrc) {
        Log::Warning("Recorder: no imitation of piece " + std::to_string(currentSegmentID + 1) + " to play");
        if (Menu* menu = TheMenu()) SetButtonState(menu->mBtn_Step1_PlayImitation, 0);
        return;
    }
    aSrc->SetClip(clip);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step1_RecordSolveSegment)
        menu->mBtn_Step1_RecordSolveSegment->SetInteractable(false);
    if (Spectre* spectre = Spectre::main;
        spectre && currentSegmentID < int(spectre->list_SolveSegments.size()))
        spectre->segmentCurrent = spectre->list_SolveSegments[size_t(currentSegmentID)];
    isPlayState = true;
}

void Recorder::ShowFinalSolve() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the pieces are put together once it has ended");
        return;
    }
    FinalSolveResult joined = JoinFinalSolve(clipsSolve, list_trimInfo, pinkNoiseSamples);
    if (!joined.ok) {
        Log::Error("Recorder: the final solve cannot be made: " + joined.error);
        return;
    }
    clip_Solve = AudioClip::FromSamples("Clip_Solve", std::move(joined.samples), Settings::sampleRate);
    if (Spectre* spectre = Spectre::main) {
        spectre->ClearSegments();
        spectre->list_SolveSegments.clear();
        auto final = std::make_shared<Spectre::Segment>(false);
        final->isFinalSolve = true;
        final->SetName("SpectreFinalSolve");
        final->SetActive(true);
        final->id = 0;
        spectre->segmentSolve = final;
        spectre->list_SolveSegments.push_back(final);
        spectre->segmentCurrent = final;
    }
    if (aSrc) aSrc->SetClip(clip_Solve);
    if (Spectre* spectre = Spectre::main) {
        if (auto original = spectre->segmentOriginal; original && clip_Original) {
            original->Recalculate(clip_Original->GetAll());
            glm::vec3 p = original->Position();
            original->MovePosition(glm::vec3(p.x, p.y, -0.1f));
        }
        if (auto final = spectre->segmentSolve) {
            final->Recalculate(clip_Solve->GetAll());
            const float y = spectre->segmentOriginal ? spectre->segmentOriginal->Position().y : 0.f;
            final->MovePosition(glm::vec3(final->Width() * 0.5f, y, 0.1f));
        }
        if (spectre->segmentOriginal) spectre->segmentOriginal->SetSliceParams(0, 1);
        spectre->originalSpectreIsFirst = true;
        spectre->SwitchSpectres(false);
    }
    if (CameraController::main) CameraController::main->MoveToPoint(0);
    if (Menu* menu = TheMenu()) menu->ShowLabelsForStep(3);
    if (Spectre::main && Spectre::main->checkFinish) Spectre::main->checkFinish->Hide();
    Globals::roundCounter += 1;
}

void Recorder::PlaySolve() {
    if (!clip_Solve || !aSrc) {
        Log::Warning("Recorder: no final solve to play");
        if (Menu* menu = TheMenu()) SetButtonState(menu->mBtn_Step3_PlaySolve, 0);
        return;
    }
    aSrc->SetClip(clip_Solve);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    if (Spectre::main) Spectre::main->segmentCurrent = Spectre::main->segmentSolve;
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step4_PlayOriginal)
        menu->mBtn_Step4_PlayOriginal->SetInteractable(false);
    if (Spectre::main) Spectre::main->SwitchSpectres(false);
    isPlayState = true;
    if (CameraController::main) CameraController::main->FollowPlayingTrack();
}

void Recorder::PlayOriginal() {
    if (!clip_Original || !aSrc) {
        Log::Warning("Recorder: no original to play");
        if (Menu* menu = TheMenu()) SetButtonState(menu->mBtn_Step4_PlayOriginal, 0);
        return;
    }
    aSrc->SetClip(clip_Original);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    if (Spectre::main) Spectre::main->segmentCurrent = Spectre::main->segmentOriginal;
    if (Menu* menu = TheMenu(); menu && menu->mBtn_Step3_PlaySolve)
        menu->mBtn_Step3_PlaySolve->SetInteractable(false);
    if (Spectre::main) Spectre::main->SwitchSpectres(true);
    isPlayState = true;
    if (CameraController::main) CameraController::main->FollowPlayingTrack();
}

// --- The debug threshold field --------------------------------------------------------------------------

void Recorder::GetDebugParam() {
    if (!input_Threshold) return;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Settings::thresholdFactor);
    input_Threshold->SetText(ec == std::errc() ? std::string(buf, end) : std::string("0"));
}

void Recorder::SetDebugParam() {
    if (!input_Threshold) return;
    std::string text = input_Threshold->text();
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return;
    text = text.substr(first, last - first + 1);
    float value = 0;
    const char* begin = text.data();
    // A leading plus sign is a number too; from_chars takes only the minus.
    if (*begin == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        Log::Warning("Recorder: '" + text + "' is not a number; the threshold factor stays " +
                     std::to_string(Settings::thresholdFactor));
        return;
    }
    Settings::thresholdFactor = value;
}
