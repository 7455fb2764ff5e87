// The recorder: owns the microphone's looping capture, the recordings, their processing and playback.
//
// Capture. Before the first frame the recorder checks the microphone permission and starts a looping
// capture on Settings::micDevice (a frame task waits, at most kMicStartLimit seconds, for the first write
// position). Its positions go round one second more than the longest recording (Settings::clipLength,
// 60 s): an original stopped at 60 s by the per-frame loop, a frame late at most, never reaches the
// loop's length and comes out whole. The device keeps only its newest kCaptureHoldSeconds of samples
// (CaptureBuffer's hold): the recorder takes what it needs every frame, so at rest no buffer of a whole
// recording's length exists.
//
// While a take runs, recCurrent_SamplesData is the copy of the capture's positions (the loop's length),
// allocated when the take starts and zero but for the take: every frame the recorder copies into it the
// samples written since the previous frame (reading the write position first), from the take's first
// sample on. A stopped recording is the stretch from recStartSample to recStopSample of that copy; the
// copy is first brought up to the stop position, so the recording's last frame holds its own samples, and
// it is freed once the recording is taken out (or the take is thrown away). A frame that comes more than
// kCaptureHoldSeconds after the one before loses the samples in between (a warning says so).
//
// micPosition, every frame, is the newest sample of the second before the write position that is louder
// than 0.01 (the write position itself when none is): read from the take's copy during a take, else
// from the capture's held samples.
//
// The processing of the original and of the solves is the shared one of dsp/RoundProcessing.h. A stopped
// original is processed by a job of the shared runner (platform/JobRunner.h; a 60-s one takes longer
// than a frame) and its result taken by a frame task; everything else, solves included, runs on the main
// thread. The recorder's destruction waits for that job (a job still queued then never runs).
//
// Device faults. A capture whose device goes away (unplugged) ends the recording that runs on it exactly
// as the player's stop would: the take so far is processed (or refused, when too short) and the round
// keeps everything recorded before. The recorder is then without capture until a device is listed again:
// it watches the device list and starts the capture afresh whenever the list changes (on the lost device
// when it is back, else on the settings' choice, else on the first). Running on another device than the
// chosen one, it goes back to the chosen one as soon as that is listed again and nothing is recording.
// The events below tell the scene, which says it on screen.
//
// Who writes what. The round (RoundState: the step, the current piece, the solved count, the pieces, the
// original, the solves and the result) is a private member written only here; the screens, the scorer
// (RoundScore) and the stars read it through round(), a const reference, or roundSource() when they keep it
// from frame to frame (tests that must place the round write it through one seam, RoundSeam). The capture
// fields stay public: the track view reads them through the presenter's feed. The recorder draws nothing: it
// announces what happens to the round through the events below, and the scene's presenter
// (scene/RoundPresenter) has the menu, the track view, the camera and the panels follow. A step change is
// asked for (onStepRequested); the screens take their time to leave the old step and then call EnterStep,
// which writes the step and tells onStepChanged. The signal processing is called, not inherited: the round's
// steps through dsp/RoundProcessing, the rest by name (RecorderSignal, RecorderSignalExtra).
//
// Threads. Main thread only (per-frame calls, control events, frame tasks and every read of the round),
// apart from the processing of an original, a job of the shared runner that works on its own buffer and on
// the ProcessingParams taken when it was submitted; it touches neither the round nor any other field, and
// its result is applied to the round by a frame task. The capture device fills its buffer by itself; the
// recorder only reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dsp/FilterData.h"
#include "dsp/RecorderSignal.h"
#include "dsp/RecorderSignalExtra.h"
#include "dsp/RoundProcessing.h"
#include "dsp/TrimInfo.h"
#include "platform/AudioClip.h"
#include "platform/Event.h"
#include "platform/JobRunner.h"
#include "platform/Scene.h"
#include "recording/ProcessingSettings.h"
#include "recording/RoundState.h"

class AudioSource;
class CaptureBuffer;
class InputField;
struct MediaSaveResult;
class Text;

class Recorder : public Component {
  public:
    using TrimInfo = ::TrimInfo;
    using SegmentParams = ::SegmentParams;

    // Longest wait for the first capture position, in real seconds.
    static constexpr float kMicStartLimit = 2.f;
    // The capture buffer's extra length over Settings::clipLength, in whole seconds.
    static constexpr int kCaptureSpareSeconds = 1;
    // The newest seconds the capture device keeps (the longest gap between two frames that loses no
    // sample of a take); 8 s at 22050 Hz are 689 KiB.
    static constexpr int kCaptureHoldSeconds = 8;
    // The automatic stops of the original and of a solve (Timer seconds).
    static constexpr float kOriginalLimit = 60.f;
    static constexpr float kSolveLimit = 10.f;

    static inline Recorder* main = nullptr;

    bool debug = false;
    Ref<FilterData> filterData;
    Ref<AudioSource> aSrc;
    bool recFlag = false;
    bool isPlayState = false;

  private:
    // The round: written here only (readers: round(), roundSource()).
    RoundState round_;

  public:
    std::vector<float> samplesData;
    AudioClipPtr clip_Rec;
    // The take's copy of the capture (empty at rest; see above).
    std::vector<float> recCurrent_SamplesData;

    int micPosition = 0;

    int recStartSample = 0;
    int recStopSample = 0;
    Ref<Text> txt_micPosition;
    Ref<Text> txt_micLatency;

  private:
    std::vector<float> volumeSegments;
    float spectreThreshold = 0.1f;
    std::vector<float> pinkNoiseSamples;
    TaskHandle cor_SetInteractable;

  public:
    AudioClipPtr debugClipOriginal;
    std::vector<AudioClipPtr> debugListClipsSolve;
    bool isMicrophoneInitialized = false;
    Ref<InputField> input_Threshold;
    // The capture-start task (waits for the first write position).
    TaskHandle cor_InitMicrophone;
    // Takes the processed original in the first frame after its job is done.
    TaskHandle cor_ProcessOriginal;

    // The capture's device went away. True: something recorded is kept (the take that ran, processed as
    // stopped, or the round's earlier recordings); false: nothing was there to keep, or the take was
    // refused (its own error says why). For a take of the original it comes once its processing is done.
    EventList<bool> onMicrophoneLost;
    // A capture runs again after a loss, or after none could start: recording works again.
    EventList<> onMicrophoneBack;
    // A record press found no capture running (and none starting).
    EventList<> onRecordWithoutMicrophone;

    // --- What the round tells the screens ---------------------------------------------------------------
    // The round's controls, as the recorder speaks of them (the scene maps them to its buttons).
    enum class Control {
        RecordOriginal,
        Settings,
        PlaySegment,
        PlayImitation,
        RecordSolve,
        PlaySolve,
        PlayOriginal
    };
    // What a playback plays.
    enum class Playing { Piece, Imitation, Result, Original };

    // The first frame: the recorder is there and about to start its capture.
    EventList<> onStarted;
    // The microphone permission is missing: nothing can be recorded.
    EventList<> onMicrophoneDenied;
    // A capture started; the working buffers hold this many samples.
    EventList<size_t> onCaptureStarted;
    // The action a control started is over without the player's press (true: a press still held ends
    // here, so its release starts nothing).
    EventList<Control, bool> onControlReleased;
    // A control becomes usable or not (true as the second argument), at once or eased (the third).
    EventList<Control, bool, bool> onControlUsable;
    // Previous, Next and the put-together controls may have changed (a take started or ended, a piece
    // was solved).
    EventList<> onNavigationChanged;
    // The round goes to this step: the screens leave the old one, then call EnterStep.
    EventList<int> onStepRequested;
    // round().step is now this.
    EventList<int> onStepChanged;
    // round().piece changed; the argument is the piece asked for (before it was kept within the
    // pieces: the progress line draws that one).
    EventList<int> onPieceChanged;
    // The current piece's slice of the original, as parts of its length.
    EventList<float, float> onSliceShown;
    // The playback position of the current strip, as a part of its length.
    EventList<float> onPlaybackPosition;
    // A take started at this step (0: the original, 1: a piece's solve).
    EventList<int> onTakeStarted;
    // The live drawing of a take is over (the take ended, or its original was processed).
    EventList<> onLiveDrawingEnded;
    // A running take was thrown away.
    EventList<> onTakeDiscarded;
    // The original was refused; the argument is its error line.
    EventList<int> onOriginalRefused;
    // The original was processed into round().pieces: its trimmed samples, and whether it came from a
    // file (no live strip was drawn).
    EventList<std::span<const float>, bool> onOriginalProcessed;
    // A solve was stored for this piece (its processed samples).
    EventList<int, std::span<const float>> onTakeStored;
    // Every piece has a solve now.
    EventList<> onAllPiecesSolved;
    // The pieces were put together into round().result.
    EventList<> onResultMade;
    // A playback started.
    EventList<Playing> onPlaybackStarted;
    // A playback of the result or the original was stopped (by the player, or by a new round).
    EventList<> onResultPlaybackStopped;
    // The result was heard to its end for the first time: the final view comes (step 4 follows).
    EventList<> onResultHeard;
    // A playback ended in the final view.
    EventList<> onFinalPlaybackEnded;
    // A save ended: what became of it, or null when there was nothing to save.
    EventList<const MediaSaveResult*> onSaveDone;

    // What the recorder asks the screens (unset: no).
    // The view is still moving to the current piece.
    std::function<bool()> viewMoving;
    // The screens are changing the step.
    std::function<bool()> stepChanging;

    // --- Capture (RecorderCapture.cpp) ----------------------------------------------------------------
    // Stops every capture, starts the looping capture on Settings::micDevice (device 0 when that is no
    // index of the list), allocates the working buffers and starts the task that waits for the first
    // write position; isMicrophoneInitialized is set when it comes. No device, a capture that does not
    // start or a position that stays 0 for kMicStartLimit seconds: an error line, and the flag stays false.
    void InitMicrophone();
    // Brings the copy of the capture up to date and returns the newest written sample index (the write
    // position itself when nothing changed by more than 0.01 within one second before it).
    int GetActualMicPosition();

    // --- Recording ----------------------------------------------------------------------------------
    void RecordOriginal_StartStop();
    void RecordSolve_StartStop();
    void RecordOriginal();
    // Takes the recording out and starts its processing as a job; the result (the slices and
    // step 1, or the error) comes in the first frame after the processing is done.
    void StopRecordOriginal();
    // Starts a round with prepared samples (a file) as the original: the same processing and refusals as
    // a recorded one, of at most kOriginalLimit seconds (a longer one is cut there, as the automatic
    // stop cuts a recording). Only at step 0 with nothing recording or processing; false when refused.
    bool ProcessOriginalFrom(std::vector<float> samples);
    // A file is being read to become the original (on another owner's worker): from then on the round
    // is as busy as while an original is processed, so no recording, settings or other file starts.
    // Ended by ProcessOriginalFrom (the samples came) or by OriginalFileDropped (the file was refused).
    void OriginalFileComing();
    void OriginalFileDropped();
    // True from the stop of an original (or the start of a file's reading) until its result has been
    // taken.
    bool processingOriginal() const { return originalComing_ || cor_ProcessOriginal.IsRunning(); }
    // Blocks until the runner's job has processed the stopped original (the next frame takes the result).
    // For callers that must not let frames run meanwhile: tests and benchmarks.
    void WaitForProcessing() const { processing_.Wait(); }
    // The screens have left the old step: the round is at `step` from now (onStepChanged tells it).
    void EnterStep(int step);
    // The start-over's first piece (the step change that comes with it redraws the screens).
    void BackToFirstPiece() { round_.piece = 0; }
    // Refused when every slice is solved (the current piece is the slice count) or there are no slices.
    void RecordSolve();
    void StopRecordSolve();
    // Ends a running take and throws it away (the round starts over under it): nothing recorded is
    // stored, the record buttons are back at rest (a held press ends too: its release starts nothing),
    // the timer is stopped and the controls a take greys are usable again. Nothing when no take runs.
    void DiscardTake();
    void StopAudioPlayback();

    // --- Slices, playback, the final solve ------------------------------------------------------------
    // While a take runs the current piece stays where it is (the take belongs to it): Previous, Next and
    // putting the pieces together are refused then, and their buttons are greyed (onNavigationChanged).
    void SetSegment(int val);
    void SetSegmentPrevious();
    void SetSegmentNext();
    void PlayCurrentSegment();
    // The current piece's imitation, when it has one (null otherwise).
    AudioClipPtr CurrentImitation() const;
    // Plays the current piece's imitation; refused while a take runs or when the piece has none.
    void PlayImitation();
    void ShowFinalSolve();
    void PlaySolve();
    void PlayOriginal();
    void CalculateOriginalSpectreSliceParams();

    // --- Saving (RecorderSave.cpp) --------------------------------------------------------------------
    // Stores the original (true) or the final solve as a WAV file in the music folder's "Talomir" album,
    // closes the save panel and shows where the file went. A failed save shows why on the failure panel;
    // nothing of the round changes either way.
    void SaveSound(bool isOriginal);
    // The same clips as "Original_<stamp>.wav" and "Solve_<stamp>.wav" into the data folder.
    void SaveTest_Original();
    void SaveTest_Solve();
    // The saved panel's text for a stored file: the path with a line break after its last "/".
    static std::string SavedPathText(const std::string& displayPath);

    // --- The debug threshold field ----------------------------------------------------------------------
    void GetDebugParam();
    void SetDebugParam();

    // --- Read access for the screens, the scorer and the tests ----------------------------------------
    // The round: written by this recorder only.
    const RoundState& round() const { return round_; }
    // The round for a reader that keeps it from frame to frame: null once this recorder is gone.
    RoundSource roundSource();
    // The round holds a result (steps 3 and 4) that has not been saved since it was put together.
    bool resultUnsaved() const { return round_.step >= 3 && round_.result && round_.result != savedResult_; }
    const std::vector<float>& pinkNoise() const { return pinkNoiseSamples; }
    float threshold() const { return spectreThreshold; }
    const std::vector<float>& envelope() const { return volumeSegments; }
    bool setInteractableRunning() const { return cor_SetInteractable.IsRunning(); }
    // The name of the device the capture runs on (empty before InitMicrophone found one).
    const std::string& captureDevice() const { return captureDevice_; }
    // The device the settings chose when the capture was last started from them.
    const std::string& chosenDevice() const { return chosenDevice_; }
    // The settings chose the device the capture already runs on (a stand-in, say): it stays, and it is
    // the one to go back to from now on.
    void KeepChosenDevice(const std::string& device) { chosenDevice_ = device; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // The toolbox threshold (RecorderSignalExtra, called, not inherited) with this recorder's step and
    // strip threshold; the run levels it finds are kept in tempVolumeThresholdSegments.
    float GetVolumeThreshold2(std::span<const float> samples, float factor) {
        return RecorderSignalExtra::GetVolumeThreshold2(samples, factor, round_.step, spectreThreshold,
                                                        CurrentProcessingParams(),
                                                        &tempVolumeThresholdSegments);
    }
    const std::vector<float>& volumeThresholdRuns() const { return tempVolumeThresholdSegments; }

  private:
    // The one seam through which a test writes the round without playing up to it (tests/support).
    friend struct RoundSeam;

    std::vector<float> tempVolumeThresholdSegments;
    Task InitMicrophoneTask();
    // Starts the looping capture on `device` (the body of InitMicrophone).
    void StartCapture(const std::string& device);
    // The capture's device is gone: ends the recording on it as the player's stop would.
    void CaptureLost();
    // Without capture: starts it again when the device list has changed. With one on a stand-in device:
    // goes back to the chosen device once it is listed and nothing records.
    void WatchDevices();
    Task ProcessOriginalTask();
    void ApplyOriginal(OriginalResult&& result);
    Task SetInteractableTask();
    // Allocates the take's copy and starts it at the newest written sample; returns that position
    // (recStartSample) and sets recStartTotal_.
    int BeginTakeCopy();
    // Copies the samples written since the last call into recCurrent_SamplesData while a take's copy
    // exists. Returns the write position the copy now covers.
    int UpdateCaptureCopy();
    // Frees the take's copy.
    void ReleaseTakeCopy();
    // Takes the stopped recording out of the copy into samplesData (recFlag already cleared).
    void TakeStoppedRecording();
    void KeepDebugSolve();
    // The playback slider of the current strip.
    void SetCurrentSlider(float value);

    AudioClipPtr savedResult_;  // the result last saved (SaveSound)
    // The processing of the last original, a job of the shared runner (dropping it waits for the job).
    Job<OriginalResult> processing_;
    bool originalFromFile_ = false;  // the original in processing came from a file: no live strip
    bool originalComing_ = false;    // a file is being read to become the original
    std::string captureDevice_;
    std::string chosenDevice_;
    // The device list as the watch last acted on it.
    std::vector<std::string> seenDevices_;
    bool watchDevices_ = false;        // the permission is there: the capture is wanted
    bool reconnecting_ = false;        // the capture being started replaces a lost (or never started) one
    bool lostDuringOriginal_ = false;  // the original's take was ended by a lost device
    CaptureBuffer* captureBuffer_ = nullptr;  // clip_Rec's storage
    uint64_t copiedTotal_ = 0;                // samples written when the copy was last brought up to date
    uint64_t recStartTotal_ = 0;              // the same count at the start of the recording
    // The newest second of the capture, for the newest-sample search at rest: a ring, sample s at
    // s % its size, brought up to date every frame.
    std::vector<float> recentSamples_;
    uint64_t recentTotal_ = 0;  // samples written when the ring was last brought up to date
};
