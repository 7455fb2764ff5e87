#include "recording/Recorder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "dsp/RoundProcessing.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/Permissions.h"
#include "platform/Random.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "recording/Timer.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace {

// What the game takes from an original's processing: everything but the detection copy, which nothing
// reads once the slices are made (kept, it was a buffer of the recording's length held at rest).
constexpr OriginalOutputs kGameOutputs{.detection = false, .clips = true};

// Registered during static initialisation, so that a scene reset leaves no pointer to a recorder
// of the old scene.
const bool kStaticsReset = Scene::AddStaticReset([] { Recorder::main = nullptr; });

}  // namespace

// --- Lifecycle ------------------------------------------------------------------------------------------

void Recorder::Awake() {
    // The first recorder to wake becomes the shared one; a second instance leaves it in place.
    if (!main) main = this;
}

void Recorder::OnDestroy() {
    // A second instance that is destroyed must not clear the pointer to the one still in use.
    if (main == this) main = nullptr;
}

void Recorder::Start() {
    onStarted.Invoke();
    pinkNoiseSamples = RecorderSignal::MakePinkNoise(uint32_t(Random::NextInt32()));
    if (!Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone)) {
        Log::Warning("Recorder: the microphone permission is not granted; nothing can be recorded");
        onMicrophoneDenied.Invoke();
        return;
    }
    watchDevices_ = true;
    InitMicrophone();
}

// --- The per-frame loop ---------------------------------------------------------------------------------

void Recorder::SetCurrentSlider(float value) {
    onPlaybackPosition.Invoke(value);
}

void Recorder::Update() {
    if (isMicrophoneInitialized && !Microphone::IsRecording(captureDevice_)) CaptureLost();
    WatchDevices();
    if (!isMicrophoneInitialized) return;
    micPosition = GetActualMicPosition();
    const float elapsed = Timer::main ? Timer::main->currentTime : 0.f;
    if (recFlag) {
        if (round_.step == 0 && elapsed >= kOriginalLimit) {
            StopRecordOriginal();
            onControlReleased.Invoke(Control::RecordOriginal, false);
        }
        if (recFlag && round_.step == 1 && elapsed >= kSolveLimit) {
            StopRecordSolve();
            onControlReleased.Invoke(Control::RecordSolve, false);
        }
    }
    if (!isPlayState) return;

    if (!aSrc || !aSrc->isPlaying()) {
        isPlayState = false;
        SetCurrentSlider(0);
        for (Control c :
             {Control::PlaySegment, Control::PlayImitation, Control::PlaySolve, Control::PlayOriginal})
            onControlReleased.Invoke(c, false);
        if (round_.step == 1) {
            if (!(viewMoving && viewMoving())) {
                onControlUsable.Invoke(Control::RecordSolve, true, false);
                return;
            }
            RestartTask(cor_SetInteractable, SetInteractableTask());
        }
        // A result stopped by starting over was not heard to its end: the step change to 0 is under way,
        // and moving on to step 4 now would bring the final view's buttons up over the first step.
        if (round_.step == 3 && !(stepChanging && stepChanging())) {
            onResultHeard.Invoke();
            EnterStep(4);
        }
        if (round_.step == 4) {
            onControlUsable.Invoke(Control::PlayOriginal, true, false);
            onControlUsable.Invoke(Control::PlaySolve, true, false);
            onFinalPlaybackEnded.Invoke();
        }
    } else if (!recFlag) {
        const AudioClipPtr& clip = aSrc->clip();
        if (clip && clip->length() > 0) SetCurrentSlider(aSrc->time() / clip->length());
    }
}

Task Recorder::SetInteractableTask() {
    while (viewMoving && viewMoving()) co_await NextFrame{};
    if (!aSrc || !aSrc->isPlaying()) onControlUsable.Invoke(Control::RecordSolve, true, false);
    cor_SetInteractable.Reset();
}

// --- Recording ------------------------------------------------------------------------------------------

void Recorder::RecordOriginal_StartStop() {
    // recFlag decides, not the look of the button, so a press after a recording stopped by its
    // time limit starts a new one.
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
    if (processingOriginal()) {
        Log::Warning("Recorder: the last original is still being processed; the recording does not start");
        onControlReleased.Invoke(Control::RecordOriginal, false);
        return;
    }
    if (!isMicrophoneInitialized) {
        Log::Warning("Recorder: no microphone capture runs; the recording does not start");
        onControlReleased.Invoke(Control::RecordOriginal, true);
        if (!cor_InitMicrophone.IsRunning()) onRecordWithoutMicrophone.Invoke();
        return;
    }
    recFlag = true;
    recStartSample = BeginTakeCopy();
    if (aSrc) aSrc->Stop();
    if (Timer::main) Timer::main->StartTimer();
    originalFromFile_ = false;
    onTakeStarted.Invoke(0);
    onControlUsable.Invoke(Control::Settings, false, false);
    isPlayState = true;
}

void Recorder::StopRecordOriginal() {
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

    // The processing of a long original takes longer than a frame: it runs as a runner's job while the
    // frames go on, and the task below takes the result in the first frame after it is done. It works with
    // the settings as they are now, taken here; the settings button stays off until then.
    processing_ = JobRunner::Shared().Submit(
        [raw = std::move(samplesData), duration, params = CurrentProcessingParams()]() mutable {
            return ProcessOriginal(std::move(raw), duration, params, kGameOutputs);
        });
    samplesData.clear();
    onControlUsable.Invoke(Control::Settings, false, true);
    RestartTask(cor_ProcessOriginal, ProcessOriginalTask());
}

void Recorder::OriginalFileComing() {
    originalComing_ = true;
    onControlUsable.Invoke(Control::Settings, false, true);
}

void Recorder::OriginalFileDropped() {
    if (!originalComing_) return;
    originalComing_ = false;
    if (round_.step == 0 && !recFlag && !processingOriginal())
        onControlUsable.Invoke(Control::Settings, true, true);
}

bool Recorder::ProcessOriginalFrom(std::vector<float> samples) {
    originalComing_ = false;
    if (round_.step != 0 || recFlag || processingOriginal()) {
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
    originalFromFile_ = true;
    processing_ = JobRunner::Shared().Submit(
        [raw = std::move(samples), duration, params = CurrentProcessingParams()]() mutable {
            return ProcessOriginal(std::move(raw), duration, params, kGameOutputs);
        });
    onControlUsable.Invoke(Control::Settings, false, true);
    RestartTask(cor_ProcessOriginal, ProcessOriginalTask());
    return true;
}

Task Recorder::ProcessOriginalTask() {
    co_await Until{[this] { return processing_.Ready(); }};
    OriginalResult result = processing_.Get();
    cor_ProcessOriginal.Reset();
    ApplyOriginal(std::move(result));
}

void Recorder::ApplyOriginal(OriginalResult&& result) {
    // A take ended by a lost microphone is told about once its fate is known.
    const bool tellLost = std::exchange(lostDuringOriginal_, false);
    onControlUsable.Invoke(Control::Settings, true, true);
    // The take is processed: nothing of its length is kept here (the round holds what it needs).
    std::vector<float>().swap(samplesData);
    if (result.spectreThreshold) spectreThreshold = *result.spectreThreshold;
    volumeSegments = std::move(result.volumeSegments);

    // The live drawing goes on after a recording refused as too short: the start-over clears it.
    if (result.refused != RefuseReason::TooShort) onLiveDrawingEnded.Invoke();
    if (!result.ok()) {
        Log::Info("Recorder: the original was refused: " + result.reason);
        // A silent or too short file is not the microphone's fault nor the speaker's: its own message,
        // worded as a file, and no way to the settings.
        int error = result.error;
        if (originalFromFile_ && error == kRoundErrorSilent) error = kRoundErrorSilentFile;
        if (originalFromFile_ && error == kRoundErrorTooShort) error = kRoundErrorTooShortFile;
        onOriginalRefused.Invoke(error);
        if (tellLost) onMicrophoneLost.Invoke(false);
        return;
    }

    round_.pieces = std::move(result.list_trimInfo);
    round_.original = std::move(result.clip_Original);
    round_.solves.assign(round_.pieces.size(), nullptr);
    onOriginalProcessed.Invoke(std::span<const float>(result.trimmedOriginal), originalFromFile_);
    // Nothing of the round before: the progress dots are drawn from the solved count.
    round_.solved = 0;
    SetSegment(0);
    onStepRequested.Invoke(1);
    if (tellLost) onMicrophoneLost.Invoke(true);
}

void Recorder::RecordSolve() {
    const int count = int(round_.pieces.size());
    if (round_.piece < 0 || round_.piece >= count) {
        // Every slice is solved (or there are none): there is no slice to imitate.
        Log::Warning("Recorder: no slice " + std::to_string(round_.piece) + " to record a solve for (" +
                     std::to_string(count) + " slices)");
        onControlReleased.Invoke(Control::RecordSolve, false);
        return;
    }
    if (!isMicrophoneInitialized) {
        Log::Warning("Recorder: no microphone capture runs; the recording does not start");
        onControlReleased.Invoke(Control::RecordSolve, true);
        if (!cor_InitMicrophone.IsRunning()) onRecordWithoutMicrophone.Invoke();
        return;
    }
    recFlag = true;
    if (aSrc) aSrc->Stop();
    recStartSample = BeginTakeCopy();
    if (Timer::main) Timer::main->StartTimer();
    onTakeStarted.Invoke(1);
    onControlUsable.Invoke(Control::PlaySegment, false, false);
    isPlayState = true;
    // The take belongs to this piece: no moving to another one until it ends.
    onNavigationChanged.Invoke();
}

void Recorder::DiscardTake() {
    if (!recFlag) return;
    Log::Info(round_.step == 0
                  ? "Recorder: the take of the original was thrown away"
                  : "Recorder: the take of piece " + std::to_string(round_.piece + 1) + " was thrown away");
    recFlag = false;
    isPlayState = false;
    if (aSrc) aSrc->Stop();
    if (Timer::main) Timer::main->StopTimer();
    onTakeDiscarded.Invoke();
}

void Recorder::StopRecordSolve() {
    const int count = int(round_.pieces.size());
    recFlag = false;
    onControlUsable.Invoke(Control::PlaySegment, true, false);
    recStopSample = UpdateCaptureCopy();
    if (Timer::main) Timer::main->StopTimer();
    onLiveDrawingEnded.Invoke();
    if (round_.piece < 0 || round_.piece >= count) {
        Log::Warning("Recorder: no slice " + std::to_string(round_.piece) + " to store a solve for (" +
                     std::to_string(count) + " slices)");
        return;
    }
    TakeStoppedRecording();
    if (debug)
        debugListClipsSolve.push_back(
            AudioClip::FromSamples("Clip_Solve_" + std::to_string(debugListClipsSolve.size()),
                                   std::span<const float>(samplesData), Settings::sampleRate));

    SolveResult result =
        ProcessSolve(samplesData, round_.pieces[size_t(round_.piece)], CurrentProcessingParams());
    // Nothing reads the solve's detection copy either: the take is released with it.
    std::vector<float>().swap(samplesData);
    spectreThreshold = result.spectreThreshold;
    volumeSegments = std::move(result.volumeSegments);
    round_.solves[size_t(round_.piece)] = result.clip;
    onTakeStored.Invoke(round_.piece, std::span<const float>(result.solveSamples));
    SetSegment(round_.piece + 1);
    if (round_.solved < round_.piece) round_.solved = round_.piece;
    if (round_.piece == count) {
        onAllPiecesSolved.Invoke();
        onStepRequested.Invoke(2);
    }
    onNavigationChanged.Invoke();
}

void Recorder::StopAudioPlayback() {
    if (aSrc) aSrc->Stop();
    if (round_.step >= 3) onResultPlaybackStopped.Invoke();
}

RoundSource Recorder::roundSource() {
    return [self = Ref<Recorder>(this)]() -> const RoundState* { return self ? &self->round_ : nullptr; };
}

void Recorder::EnterStep(int step) {
    round_.step = step;
    onStepChanged.Invoke(step);
}

// --- Slices ---------------------------------------------------------------------------------------------

void Recorder::SetSegment(int val) {
    if (aSrc && aSrc->isPlaying()) aSrc->Stop();
    SetCurrentSlider(0);
    round_.piece = std::clamp(val, 0, int(round_.pieces.size()));
    onPieceChanged.Invoke(val);
}

void Recorder::SetSegmentPrevious() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the piece stays " + std::to_string(round_.piece + 1));
        return;
    }
    if (round_.piece == int(round_.pieces.size())) onStepRequested.Invoke(1);
    SetSegment(round_.piece - 1);
}

void Recorder::SetSegmentNext() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the piece stays " + std::to_string(round_.piece + 1));
        return;
    }
    SetSegment(round_.piece + 1);
    if (round_.piece == int(round_.pieces.size())) onStepRequested.Invoke(2);
}

void Recorder::CalculateOriginalSpectreSliceParams() {
    if (!round_.original || round_.piece < 0 || round_.piece >= int(round_.pieces.size())) return;
    const float length = float(round_.original->samples());
    const TrimInfo& slice = round_.pieces[size_t(round_.piece)];
    const float from = float(slice.sliceFrom) / length;
    const float to = float(slice.sliceTo) / length;
    onSliceShown.Invoke(from, to);
}

// --- Playback -------------------------------------------------------------------------------------------

void Recorder::PlayCurrentSegment() {
    if (round_.piece < 0 || round_.piece >= int(round_.pieces.size()) || !aSrc) {
        Log::Warning("Recorder: no slice " + std::to_string(round_.piece) + " to play");
        onControlReleased.Invoke(Control::PlaySegment, false);
        return;
    }
    aSrc->SetClip(round_.pieces[size_t(round_.piece)].clip);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    onControlUsable.Invoke(Control::RecordSolve, false, false);
    onPlaybackStarted.Invoke(Playing::Piece);
    isPlayState = true;
}

AudioClipPtr Recorder::CurrentImitation() const {
    if (round_.piece < 0 || round_.piece >= int(round_.solves.size())) return nullptr;
    return round_.solves[size_t(round_.piece)];
}

void Recorder::PlayImitation() {
    const AudioClipPtr clip = CurrentImitation();
    if (recFlag || !clip || !aSrc) {
        Log::Warning("Recorder: no imitation of piece " + std::to_string(round_.piece + 1) + " to play");
        onControlReleased.Invoke(Control::PlayImitation, false);
        return;
    }
    aSrc->SetClip(clip);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    onControlUsable.Invoke(Control::RecordSolve, false, false);
    onPlaybackStarted.Invoke(Playing::Imitation);
    isPlayState = true;
}

void Recorder::ShowFinalSolve() {
    if (recFlag) {
        Log::Warning("Recorder: a take runs; the pieces are put together once it has ended");
        return;
    }
    FinalSolveResult joined =
        JoinFinalSolve(round_.solves, round_.pieces, pinkNoiseSamples, CurrentProcessingParams());
    if (!joined.ok) {
        Log::Error("Recorder: the final solve cannot be made: " + joined.error);
        return;
    }
    round_.result = AudioClip::FromSamples("Clip_Solve", std::move(joined.samples), Settings::sampleRate);
    if (aSrc) aSrc->SetClip(round_.result);
    onResultMade.Invoke();
    onStepRequested.Invoke(3);
    Globals::roundCounter += 1;
}

void Recorder::PlaySolve() {
    if (!round_.result || !aSrc) {
        Log::Warning("Recorder: no final solve to play");
        onControlReleased.Invoke(Control::PlaySolve, false);
        return;
    }
    aSrc->SetClip(round_.result);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    onControlUsable.Invoke(Control::PlayOriginal, false, false);
    isPlayState = true;
    onPlaybackStarted.Invoke(Playing::Result);
}

void Recorder::PlayOriginal() {
    if (!round_.original || !aSrc) {
        Log::Warning("Recorder: no original to play");
        onControlReleased.Invoke(Control::PlayOriginal, false);
        return;
    }
    aSrc->SetClip(round_.original);
    aSrc->SetTimeSamples(0);
    aSrc->SetVolume(1);
    aSrc->Play();
    onControlUsable.Invoke(Control::PlaySolve, false, false);
    isPlayState = true;
    onPlaybackStarted.Invoke(Playing::Original);
}

// --- The debug threshold field --------------------------------------------------------------------------

void Recorder::GetDebugParam() {
    if (!input_Threshold) return;
    char buf[32];
    // Writes the shortest text that reads back as the same value, with a point whatever the
    // locale, so SetDebugParam can take it unchanged.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Settings::thresholdFactor);
    input_Threshold->SetText(ec == std::errc() ? std::string(buf, end) : std::string("0"));
}

// Takes over the field's text as the threshold factor. An empty or blank field is ignored without
// a warning, and text that is not a finite number leaves the factor as it was.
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
    // The end test refuses trailing text, so "1.5x" is not taken as 1.5. from_chars also accepts
    // "inf" and "nan", which the last test turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        Log::Warning("Recorder: '" + text + "' is not a number; the threshold factor stays " +
                     std::to_string(Settings::thresholdFactor));
        return;
    }
    Settings::thresholdFactor = value;
}
