// The processing of a round, written once for the game's Recorder and for the command-line tool:
// - ProcessOriginal: a stopped recording of the original -> the slices to imitate;
// - ProcessSolve: a stopped imitation of one slice -> the padded solve;
// - JoinFinalSolve: every solve -> the final solve, in forward order with comfort noise.
// Each is a function of its buffers and of the ProcessingParams its caller took when the processing
// started; none keeps state or reads anything else, so any thread may run it. A refused recording is
// reported in the result, never thrown.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/ProcessingParams.h"
#include "dsp/RecorderSignal.h"
#include "dsp/TrimInfo.h"
#include "platform/AudioClip.h"

// The error ids the menu shows for a refused recording.
enum RoundError : int {
    kRoundErrorNone = -1,
    kRoundErrorTooShort = 0,      // too short, or nothing usable was found
    kRoundErrorSilent = 1,        // silent: check the microphone
    kRoundErrorFailed = 2,        // something else went wrong: start over
    kRoundErrorSilentFile = 3,    // a file taken as the original is silent: the microphone is not at fault
    kRoundErrorTooShortFile = 4,  // a file taken as the original is too short, or has nothing usable
};

// Which test refused a recording: the recorder stops its live drawing only after the length test, and the
// tool names the reason in words. One value for both, so they never disagree.
enum class RefuseReason {
    None,
    TooShort,       // shorter than the slice length allows (error 0)
    Silent,         // empty, or no sample reaches 0.0001 (error 1)
    NothingUsable,  // long enough and not silent, but nothing active survived (error 0)
};

// "too-short", "silent", "nothing-usable" (the tool's JSON), "" for None.
const char* RefuseReasonKey(RefuseReason reason);

struct OriginalResult {
    int error = kRoundErrorNone;
    RefuseReason refused = RefuseReason::None;
    // Why it was refused, in words, for the log and the tool (empty on success).
    std::string reason;
    int recordedSamples = 0;
    // The values it was processed with (the tool's messages and picture name the slice length).
    ProcessingParams params;
    // The values the recorder keeps. On a refusal they hold what was computed before it (the threshold
    // is absent when the refusal came before it was computed).
    std::vector<float> samplesData;  // the trimmed, filtered detection buffer (reversed order)
    std::optional<float> spectreThreshold;
    std::vector<float> volumeSegments;   // the envelope of the trimmed part
    std::optional<TrimInfo> trim;        // the speech extent in the reversed recording
    std::vector<float> trimmedOriginal;  // the kept copy trimmed and faded, reversed order (as sliced)
    std::vector<TrimInfo> list_trimInfo;
    AudioClipPtr clip_Original;  // "Clip_Original": the trimmed original in forward order

    bool ok() const { return error == kRoundErrorNone; }
};

struct SolveResult {
    std::vector<float> samplesData;  // the trimmed, filtered detection buffer
    float spectreThreshold = 0;
    std::vector<float> volumeSegments;
    TrimInfo trim;
    // Nothing active in the imitation: the solve holds one zero sample between the paddings.
    bool empty = false;
    // Why the imitation is of no use, by the tests of the original: Silent when no sample reaches 0.0001,
    // NothingUsable when it is not silent but nothing active survived (`empty`). The game stores such a
    // solve as it is; the command-line tool refuses it.
    RefuseReason refused = RefuseReason::None;
    // The solve clip's content: the slice's left padding, the trimmed imitation, its right padding.
    std::vector<float> solveSamples;
    AudioClipPtr clip;  // named "name", as the recorder stores its solves
};

struct FinalSolveResult {
    bool ok = false;
    std::string error;  // which slice has no solve, on failure
    int missingSlice = -1;
    std::vector<float> samples;  // forward order, comfort noise added
};

// Which of the values a caller keeps besides the trim, the envelope, the slices' records and samples and
// the trimmed original. The game leaves out the detection copy. The command-line tool writes its files
// from samples and never reads the detection copy or a clip: sparing them saves it three buffers of the
// recording's length (half its memory on a 60-s phrase) and the copies into them.
struct OriginalOutputs {
    bool detection = true;  // samplesData
    bool clips = true;      // clip_Original and each slice's clip
};

// The raw recording in recording order and its duration in seconds (the game's timer; the tool passes
// samples / 22050). Refuses with error 0 a recording shorter than ShortestOriginalSeconds(params) or one
// in which nothing active survives, and with error 1 an empty or silent one (largest signed
// sample below 0.0001). Non-finite samples are taken as 0. The values that `outputs` leaves out stay empty;
// every other value is the same.
OriginalResult ProcessOriginal(std::span<const float> raw, float durationSeconds,
                               const ProcessingParams& params, const OriginalOutputs& outputs = {});
// The same, working in the raw buffer's own storage (a caller that no longer needs it spares a copy).
OriginalResult ProcessOriginal(std::vector<float>&& raw, float durationSeconds,
                               const ProcessingParams& params, const OriginalOutputs& outputs = {});

// The raw imitation of `slice` (a record of the original's list_trimInfo), in recording order.
SolveResult ProcessSolve(std::span<const float> raw, const TrimInfo& slice, const ProcessingParams& params);

// Joins the solves with the pauses of the original, reverses the whole, normalises it when
// params.normalizeVolume is set and adds pinkNoise[i mod its length] x 0.002. Fails, naming the slice,
// when a solve is missing (an empty pointer) or the counts differ.
FinalSolveResult JoinFinalSolve(std::span<const AudioClipPtr> clipsSolve, std::span<const TrimInfo> slices,
                                std::span<const float> pinkNoise, const ProcessingParams& params);
