// The recorder's capture mirror: the start of the looping capture and the wait for its first sample, the
// device watch and the loss of a device, the incremental copy of the capture (and its snapshot at the last
// wrap), the newest written position, and the taking out of a stopped recording (see Recorder.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/RoundProcessing.h"
#include "platform/CaptureBuffer.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Renderer.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "util/Settings.h"

namespace {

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

}  // namespace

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
    onCaptureStarted.Invoke(n);
    copiedTotal_ = 0;
    recStartTotal_ = 0;
    carryEnd_ = 0;
    oldTempMicPosition = 0;
    micPosition = 0;
    RestartTask(cor_InitMicrophone, InitMicrophoneTask());
}

Task Recorder::InitMicrophoneTask() {
    double start = Time::realtimeSinceStartup();
    const std::string device = captureDevice_;
    for (;;) {
        // A browser's capture waits for the permission prompt and for the player's first tap, which take as
        // long as the player likes: the limit counts from when it may run. Until then a sample (SDL's one
        // buffer of silence) does not show that it does.
        const MicrophoneAccess access = Microphone::Access(device);
        if (access == MicrophoneAccess::Refused) {
            Log::Error("Recorder: the microphone '" + device +
                       "' is refused or missing; nothing can be recorded");
            Microphone::End(device);
            co_return;
        }
        if (access == MicrophoneAccess::Waiting) {
            start = Time::realtimeSinceStartup();
            co_await NextFrame{};
            continue;
        }
        if (Microphone::GetPosition(device) > 0) break;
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

void Recorder::CaptureLost() {
    Log::Warning("Recorder: the microphone '" + captureDevice_ + "' went away; the capture stopped");
    // The round's recordings stay whatever happens to the take.
    bool kept = stepNum > 0;
    if (recFlag) {
        // The take so far, as the player's stop takes it: the copy already holds every sample the device
        // delivered before it went.
        if (stepNum == 0) {
            StopRecordOriginal();
            lostDuringOriginal_ = true;
            onControlReleased.Invoke(Control::RecordOriginal, true);
        } else {
            StopRecordSolve();
            kept = true;
            onControlReleased.Invoke(Control::RecordSolve, true);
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
