// The recorder's capture mirror: the start of the looping capture and the wait for its first sample, the
// device watch and the loss of a device, the take's incremental copy of the capture, the newest written
// position, and the taking out of a stopped recording (see Recorder.h).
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

// Index of the newest sample in the contiguous run [lo, hi] (walked from hi down) louder than 0.01, or -1.
// Blocks are tested whole first, which the compiler vectorises.
int64_t NewestLoud(const float* cur, int64_t lo, int64_t hi) {
    constexpr int64_t kBlock = 64;
    int64_t top = hi;
    while (top >= lo) {
        const int64_t bottom = std::max(lo, top - kBlock + 1);
        bool any = false;
        for (int64_t i = bottom; i <= top; ++i) any |= std::fabs(cur[i]) > 0.01f;
        if (any)
            for (int64_t i = top; i >= bottom; --i)
                if (std::fabs(cur[i]) > 0.01f) return i;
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
    clip_Rec = Microphone::Start(captureDevice_, true, seconds, Settings::sampleRate, kCaptureHoldSeconds);
    if (clip_Rec) captureBuffer_ = dynamic_cast<CaptureBuffer*>(&clip_Rec->storage());
    if (!captureBuffer_) {
        Log::Error("Recorder: the capture on '" + captureDevice_ +
                   "' did not start; nothing can be recorded");
        clip_Rec.reset();
        return;
    }

    const size_t n = size_t(clip_Rec->samples());
    // A take's copy belongs to the capture it was made of.
    ReleaseTakeCopy();
    recentSamples_.assign(size_t(std::min<int64_t>(Settings::sampleRate, int64_t(n))), 0.f);
    recentTotal_ = 0;
    onCaptureStarted.Invoke(n);
    copiedTotal_ = 0;
    recStartTotal_ = 0;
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
    bool kept = round_.step > 0;
    if (recFlag) {
        // The take so far, as the player's stop takes it: the copy already holds every sample the device
        // delivered before it went.
        if (round_.step == 0) {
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

int Recorder::BeginTakeCopy() {
    if (!captureBuffer_) return 0;
    captureBuffer_->CatchUp();
    // The copy starts at the newest sample: nothing from before the take is in it.
    copiedTotal_ = captureBuffer_->TotalWritten();
    recStartTotal_ = copiedTotal_;
    recCurrent_SamplesData.assign(captureBuffer_->Size(), 0.f);
    return int(copiedTotal_ % captureBuffer_->Size());
}

void Recorder::ReleaseTakeCopy() {
    recCurrent_SamplesData.clear();
    recCurrent_SamplesData.shrink_to_fit();
}

int Recorder::UpdateCaptureCopy() {
    if (!captureBuffer_) return 0;
    const uint64_t n = captureBuffer_->Size();
    // The position first, then the samples before it (the capture's own rule for a consistent copy).
    captureBuffer_->CatchUp();
    const uint64_t total = captureBuffer_->TotalWritten();
    // The second the newest-sample search reads, kept as a ring of its own (sample s at s % its size).
    const uint64_t w = recentSamples_.size();
    if (w > 0 && total > recentTotal_) {
        for (uint64_t s = std::max(recentTotal_, total > w ? total - w : 0); s < total;) {
            const uint64_t at = s % n, ring = s % w;
            const uint64_t run = std::min({total - s, n - at, w - ring});
            captureBuffer_->Read(size_t(at), recentSamples_.data() + ring, size_t(run));
            s += run;
        }
        recentTotal_ = total;
    }
    if (recCurrent_SamplesData.size() != n) {
        // At rest: no take's copy.
        copiedTotal_ = total;
        return int(total % n);
    }
    if (total > copiedTotal_) {
        // Only the capture's held samples can still be read: a copy that fell further behind lost the rest.
        const uint64_t held = captureBuffer_->Held();
        uint64_t from = copiedTotal_;
        if (total - from > held) {
            Log::Warning("Recorder: " + std::to_string(total - held - from) +
                         " samples of the take were not copied in time and are lost (a frame came " +
                         std::to_string(double(total - from) / Settings::sampleRate) + " s after the last)");
            from = total - held;
        }
        float* cur = recCurrent_SamplesData.data();
        for (uint64_t s = from; s < total;) {
            const uint64_t at = s % n;
            const uint64_t run = std::min(total - s, n - at);
            captureBuffer_->Read(size_t(at), cur + at, size_t(run));
            s += run;
        }
        copiedTotal_ = total;
    }
    return int(total % n);
}

int Recorder::GetActualMicPosition() {
    // A copy left from a take that ended without being taken out (thrown away, or no piece to store it).
    if (!recFlag && !recCurrent_SamplesData.empty()) ReleaseTakeCopy();
    const int p = UpdateCaptureCopy();
    if (!captureBuffer_) return p;
    const int64_t n = int64_t(captureBuffer_->Size());
    const int64_t span = std::min<int64_t>(Settings::sampleRate, n);
    int64_t idx = -1;
    if (!recCurrent_SamplesData.empty()) {
        const float* cur = recCurrent_SamplesData.data();
        // The second before p, newest first: [p - span + 1, p], running back across the start.
        idx = NewestLoud(cur, std::max<int64_t>(0, p - span + 1), p);
        if (idx < 0 && p - span + 1 < 0) idx = NewestLoud(cur, n + (p - span + 1), n - 1);
    } else if (!recentSamples_.empty()) {
        // At rest: the same second from its ring, newest first (the samples before p, as above; position
        // p itself holds a sample of a loop before, long gone). Ring index r < e holds sample
        // total - e + r, r > e the sample a ring's length before that (r == e is one sample too old).
        const uint64_t total = recentTotal_;
        const int64_t w = int64_t(recentSamples_.size());
        const int64_t e = int64_t(total % uint64_t(w));
        const float* ring = recentSamples_.data();
        int64_t r = e > 0 ? NewestLoud(ring, 0, e - 1) : -1;
        int64_t sample = r >= 0 ? int64_t(total) - e + r : -1;
        if (r < 0 && (r = NewestLoud(ring, e + 1, w - 1)) >= 0) sample = int64_t(total) - e - w + r;
        if (sample >= 0) idx = sample % n;
    }
    if (idx < 0) return p;

    const int64_t latency = (int64_t(p) - idx + n) % n;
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
    samplesData = RecorderSignal::TakeRecording(recCurrent_SamplesData, start, recStopSample);
    ReleaseTakeCopy();
}
