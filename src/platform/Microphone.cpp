#include "platform/Microphone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/AudioClock.h"
#include "platform/AudioFile.h"
#include "platform/CaptureBuffer.h"
#include "platform/Log.h"

namespace {

// Samples a clock-paced device delivers, in order, once (or round and round with `repeat`).
struct SampleQueue {
    std::vector<float> samples;
    size_t read = 0;
    bool repeat = false;

    // Copies up to n queued samples into out and returns how many (n while repeating).
    size_t Pull(float* out, size_t n) {
        // An empty queue takes the other path even when repeating, since the loop could not
        // advance and the modulo would divide by zero.
        if (repeat && !samples.empty()) {
            for (size_t done = 0; done < n;) {
                size_t take = std::min(n - done, samples.size() - read);
                std::copy_n(samples.data() + read, take, out + done);
                done += take;
                // With 5 samples, read at 3 and n = 7, the first round takes 2 and wraps read to
                // 0, and the second takes the other 5.
                read = (read + take) % samples.size();
            }
            return n;
        }
        size_t take = std::min(n, samples.size() - read);
        std::copy_n(samples.data() + read, take, out);
        read += take;
        // Samples already read stay in the vector until it is drained; then both are reset, so
        // that samples added later start at index 0.
        if (read == samples.size()) {
            samples.clear();
            read = 0;
        }
        return take;
    }
    void Skip(size_t n) {
        if (repeat && !samples.empty()) {
            // Reducing n first keeps the sum small: 5 samples, read at 3 and n = 12 give (3 + 2) %
            // 5 = 0.
            read = (read + n % samples.size()) % samples.size();
            return;
        }
        read += std::min(n, samples.size() - read);
        if (read == samples.size()) {
            samples.clear();
            read = 0;
        }
    }
};

// A capture written on the main thread from a queue, paced by the audio clock: by clock time t after the
// start, floor(t × rate) samples are in (the queue's, then silence).
struct PacedCapture {
    std::shared_ptr<CaptureBuffer> buffer;
    std::shared_ptr<SampleQueue> queue;
    int frequency = 0;
    double start = 0;
    // Samples handed to the buffer since the start, silence and skipped ones included; CatchUp
    // compares it with the count due by the clock.
    uint64_t delivered = 0;
    // Cleared when the session closes or the device is unplugged; after that CatchUp adds nothing.
    bool active = true;
    std::vector<float> chunk = std::vector<float>(4096);

    void CatchUp() {
        if (!active) return;
        double now = AudioClock::Now();
        double elapsed = now - start;
        // A clock that went back (a new scene): go on from here.
        if (elapsed < double(delivered) / frequency - 1.0 / frequency) {
            // Moves the start so that the delivered samples end exactly now: with 8000 delivered
            // at 16000 Hz and the clock at 2 s, start becomes 1.5 s and nothing is due yet. The
            // one-sample tolerance in the test keeps rounding from triggering this.
            start = now - double(delivered) / frequency;
            elapsed = double(delivered) / frequency;
        }
        // The small addition keeps a product such as 7999.9999999 from being floored to 7999. At
        // 16000 Hz, 0.5 s gives 8000 due; with 7200 delivered, 800 are added.
        uint64_t due = uint64_t(std::floor(elapsed * frequency + 1e-6));
        if (due <= delivered) return;
        uint64_t n = due - delivered;
        const uint64_t size = buffer->Size();
        if (buffer->loop() && n > size) {
            // Samples older than one loop would be overwritten within this call: skip their values.
            if (queue) queue->Skip(size_t(n - size));
            // The buffer still receives the skipped count, as silence, so its intake agrees with
            // delivered. With a loop of 16000 and 40000 due, 24000 are skipped and the last 16000
            // are written with real values.
            buffer->AppendSilence(size_t(n - size));
            n = size;
        }
        // Goes through the 4096-sample chunk: 10000 due become 4096, 4096 and 1808. Whatever the
        // queue cannot supply is filled with zeros, which also wipes values left from the previous
        // round.
        while (n > 0) {
            size_t m = size_t(std::min<uint64_t>(n, chunk.size()));
            size_t got = queue ? queue->Pull(chunk.data(), m) : 0;
            std::fill(chunk.begin() + long(got), chunk.begin() + long(m), 0.f);
            buffer->Append(chunk.data(), m);
            n -= m;
        }
        delivered = due;
    }
};

// Ties a PacedCapture to the life of a session. The buffer can outlive the session because the
// clip uses it too, so the destructor both stops the capture and takes its callback out of the
// buffer.
class PacedSession final : public CaptureSession {
  public:
    explicit PacedSession(std::shared_ptr<PacedCapture> capture) : capture_(std::move(capture)) {
        // The capture owns the buffer and the buffer owns the callback, so a shared pointer in the
        // callback would form a cycle that is never freed.
        std::weak_ptr<PacedCapture> weak = capture_;
        capture_->buffer->SetCatchUp([weak] {
            if (auto c = weak.lock()) c->CatchUp();
        });
    }
    ~PacedSession() override {
        capture_->active = false;
        capture_->buffer->SetCatchUp(nullptr);
    }
    bool Active() override { return capture_->active; }

  private:
    std::shared_ptr<PacedCapture> capture_;
};

std::shared_ptr<PacedCapture> MakePaced(std::shared_ptr<CaptureBuffer> buffer, int frequency,
                                        std::shared_ptr<SampleQueue> queue) {
    auto capture = std::make_shared<PacedCapture>();
    capture->buffer = std::move(buffer);
    capture->queue = std::move(queue);
    capture->frequency = frequency;
    // The first sample falls due one sample period after this moment, so building the capture is
    // what starts its timing.
    capture->start = AudioClock::Now();
    return capture;
}

struct Capture {
    std::shared_ptr<CaptureBuffer> buffer;
    std::unique_ptr<CaptureSession> session;
};

struct MicState {
    std::unique_ptr<MicrophoneBackend> backend;
    std::optional<std::string> filePath;
    // UseFileForThisRun: the file microphone loops and takes every call.
    bool fileForRun = false;
    std::function<MicrophoneAccess()> accessProbe;
    // Declared after the backend so captures close before it goes.
    std::map<std::string, Capture> captures;
};

MicState& State() {
    static MicState state;
    return state;
}

std::string FilePath();

// The device a call that names `device` goes to.
std::string Resolve(const std::string& device) {
    if (State().fileForRun && !FilePath().empty()) return Microphone::kFilePrefix + FilePath();
    return device;
}

// The pointer stays valid until its entry is erased, since a std::map does not move entries when
// others are added.
Capture* Find(const std::string& device) {
    auto& captures = State().captures;
    auto it = captures.find(Resolve(device));
    return it == captures.end() ? nullptr : &it->second;
}

std::string FilePath() {
    // A path set in the program wins over the environment variable, which is read again on each
    // call.
    if (State().filePath) return *State().filePath;
    const char* env = std::getenv("TALOMIR_MIC_FILE");
    return env ? std::string(env) : std::string();
}

}  // namespace

// --- the service --------------------------------------------------------------------------------------

MicrophoneBackend& Microphone::backend() {
    auto& state = State();
    if (!state.backend) state.backend = std::make_unique<HeadlessMicrophone>();
    return *state.backend;
}

void Microphone::InstallBackend(std::unique_ptr<MicrophoneBackend> backend) {
    // Runs while the old backend is still in place, because a session that came from its Open may
    // depend on it.
    EndAll();
    State().backend = backend ? std::move(backend) : std::make_unique<HeadlessMicrophone>();
}

HeadlessMicrophone& HeadlessMicrophone::Install() {
    auto backend = std::make_unique<HeadlessMicrophone>();
    HeadlessMicrophone& ref = *backend;
    Microphone::InstallBackend(std::move(backend));
    return ref;
}

void Microphone::SetFilePath(std::string path) {
    // Setting a path, even an empty one, ends the whole-run mode; an empty path also brings the
    // environment variable back into force.
    State().fileForRun = false;
    if (path.empty())
        State().filePath.reset();
    else
        State().filePath = std::move(path);
}

void Microphone::UseFileForThisRun(std::string path) {
    SetFilePath(std::move(path));
    // Must follow SetFilePath, which clears the flag. An empty path leaves it off, even when the
    // environment names a file.
    State().fileForRun = State().filePath.has_value();
}

MicrophoneAccess Microphone::Access(const std::string& deviceName) {
    if (Resolve(deviceName).starts_with(kFilePrefix) || !State().accessProbe) return MicrophoneAccess::Open;
    return State().accessProbe();
}

void Microphone::SetAccessProbe(std::function<MicrophoneAccess()> probe) {
    State().accessProbe = std::move(probe);
}

std::string Microphone::RunDevice() {
    return State().fileForRun ? FileDeviceName() : std::string();
}

std::string Microphone::FileDeviceName() {
    std::string path = FilePath();
    return path.empty() ? std::string() : kFilePrefix + path;
}

std::vector<std::string> Microphone::devices() {
    std::vector<std::string> names = backend().DeviceNames();
    std::string file = FileDeviceName();
    // The file microphone comes last, so an empty device name picks a backend device when there is
    // one. With one backend device, the file is number 1.
    if (!file.empty()) names.push_back(file);
    return names;
}

AudioClipPtr Microphone::Start(int deviceIndex, bool loop, int lengthSec, int frequency) {
    auto names = devices();
    // The run's device takes the call whatever the number (a stored number may not be valid any more).
    if (names.empty() || !RunDevice().empty()) return Start(std::string(), loop, lengthSec, frequency);
    if (deviceIndex < 0 || deviceIndex >= int(names.size())) {
        Log::Error("Microphone.Start: no capture device number " + std::to_string(deviceIndex) +
                   " (there are " + std::to_string(names.size()) + ")");
        return nullptr;
    }
    return Start(names[size_t(deviceIndex)], loop, lengthSec, frequency);
}

AudioClipPtr Microphone::Start(const std::string& deviceName, bool loop, int lengthSec, int frequency) {
    // The product is taken in 64 bits so it cannot overflow, and the limit of 2^30 frames lets
    // positions fit the int that GetPosition returns. At 48000 Hz, 22369 s passes and 22370 s does
    // not.
    if (lengthSec < 1 || frequency < 1 || int64_t(lengthSec) * frequency > (int64_t(1) << 30)) {
        Log::Error("Microphone.Start: a capture needs at least 1 s at 1 Hz or more (asked " +
                   std::to_string(lengthSec) + " s at " + std::to_string(frequency) + " Hz)");
        return nullptr;
    }
    auto names = devices();
    if (names.empty()) {
        Log::Error("Microphone.Start: no capture device found; nothing can be recorded");
        return nullptr;
    }
    std::string device = deviceName.empty() ? names.front() : deviceName;
    if (const std::string run = RunDevice(); !run.empty() && run != device) {
        Log::Info("Microphone: '" + device + "' asked; this run records from '" + run + "'");
        device = run;
    }
    if (std::find(names.begin(), names.end(), device) == names.end()) {
        Log::Error("Microphone.Start: no capture device named '" + device + "'");
        return nullptr;
    }
    // A capture already running on this device is replaced. This happens before the new one is
    // opened, so if opening fails the old one is gone as well.
    End(device);

    const size_t frames = size_t(lengthSec) * size_t(frequency);
    auto buffer = std::make_shared<CaptureBuffer>(frames, loop);
    std::unique_ptr<CaptureSession> session;
    if (device == FileDeviceName()) {
        auto queue = std::make_shared<SampleQueue>();
        std::string error;
        const std::string path = FilePath();
        // The whole file is read during this call, at the capture's rate, before anything is
        // paced, so reading time does not count as recorded time.
        if (!ReadAudioFileMono(path, frequency, queue->samples, error)) {
            Log::Error("Microphone.Start: the file microphone cannot read '" + path + "': " + error);
            return nullptr;
        }
        // Only a file set for the whole run goes round; otherwise it plays once and silence
        // follows.
        queue->repeat = State().fileForRun;
        session = std::make_unique<PacedSession>(MakePaced(buffer, frequency, std::move(queue)));
    } else {
        session = backend().Open(device, frequency, buffer);
        if (!session) return nullptr;
    }
    // The clip has to be made before the next line moves the buffer into the map.
    auto clip = AudioClip::WithStorage("Microphone", 1, frequency, false, buffer);
    State().captures[device] = Capture{std::move(buffer), std::move(session)};
    Log::Info("Microphone: capturing from '" + device + "', " + std::to_string(lengthSec) + " s at " +
              std::to_string(frequency) + " Hz" + (loop ? ", looping" : ""));
    return clip;
}

int Microphone::GetPosition(const std::string& deviceName) {
    Capture* c = Find(deviceName);
    if (!c) return 0;
    // Brings in the samples due up to now; without it the position would be as old as the last
    // catch-up.
    c->buffer->CatchUp();
    return int(c->buffer->Position());
}

bool Microphone::IsRecording(const std::string& deviceName) {
    Capture* c = Find(deviceName);
    if (!c) return false;
    c->buffer->CatchUp();
    // A full buffer counts as no longer recording, although the entry stays in the map until End.
    return c->session->Active() && !c->buffer->Full();
}

void Microphone::End(const std::string& requested) {
    const std::string deviceName = Resolve(requested);
    auto& captures = State().captures;
    auto it = captures.find(deviceName);
    if (it == captures.end()) return;
    // Closing the device first: its thread is done with the buffer before the entry goes.
    it->second.buffer->CatchUp();
    // Closing a paced session removes its callback, so the catch-up above is the last chance to
    // store samples due by now.
    it->second.session.reset();
    captures.erase(it);
    Log::Info("Microphone: capture on '" + deviceName + "' ended");
}

void Microphone::EndAll() {
    // The names are copied first because End erases from the map, which would invalidate the
    // loop's iterator.
    std::vector<std::string> names;
    for (const auto& [name, capture] : State().captures) names.push_back(name);
    for (const auto& name : names) End(name);
}

int Microphone::Snapshot(const std::string& deviceName, std::vector<float>& out) {
    Capture* c = Find(deviceName);
    // -1 tells "no such capture" from a capture that has no samples yet.
    if (!c) return -1;
    out.resize(c->buffer->Size());
    return int(c->buffer->Snapshot(out));
}

// --- the headless backend -----------------------------------------------------------------------------

struct HeadlessMicrophone::Device {
    std::string name;
    std::shared_ptr<SampleQueue> queue = std::make_shared<SampleQueue>();
    // Weak, because the sessions own the captures; an ended one expires here and is dropped at the
    // next Open or Unplug.
    std::vector<std::weak_ptr<PacedCapture>> captures;

    void Unplug() {
        for (auto& weak : captures)
            if (auto c = weak.lock(); c && c->active) {
                // Catching up before the flag is cleared keeps the sound up to the moment of
                // removal. The service's entry remains, and IsRecording turns false through the
                // session.
                c->CatchUp();
                c->active = false;
                Log::Warning("Microphone: capture device '" + name + "' was removed; capture stopped");
            }
        captures.clear();
    }
};

HeadlessMicrophone::HeadlessMicrophone() {
    SetDevices({"Headless Microphone"});
}

HeadlessMicrophone::~HeadlessMicrophone() = default;

std::vector<std::string> HeadlessMicrophone::DeviceNames() {
    std::vector<std::string> names;
    for (const auto& d : devices_) names.push_back(d->name);
    return names;
}

std::unique_ptr<CaptureSession> HeadlessMicrophone::Open(const std::string& device, int frequency,
                                                         std::shared_ptr<CaptureBuffer> buffer) {
    for (auto& d : devices_) {
        if (d->name != device) continue;
        // The queue belongs to the device, not the capture, so samples fed before the start are
        // delivered first, and unread ones wait for the next capture.
        auto capture = MakePaced(std::move(buffer), frequency, d->queue);
        std::erase_if(d->captures, [](const auto& w) { return w.expired(); });
        d->captures.push_back(capture);
        return std::make_unique<PacedSession>(std::move(capture));
    }
    Log::Error("Microphone: no headless capture device named '" + device + "'");
    return nullptr;
}

void HeadlessMicrophone::SetDevices(std::vector<std::string> names) {
    std::vector<std::shared_ptr<Device>> next;
    for (auto& name : names) {
        auto it =
            std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d->name == name; });
        if (it != devices_.end()) {
            // A device that stays in the list keeps its queue and running captures. Going from
            // "Desk", "USB" to "USB", "Line" retains "USB", creates "Line" and unplugs "Desk".
            next.push_back(*it);
        } else {
            auto d = std::make_shared<Device>();
            d->name = std::move(name);
            next.push_back(std::move(d));
        }
    }
    for (auto& d : devices_)
        if (std::find(next.begin(), next.end(), d) == next.end()) d->Unplug();
    devices_ = std::move(next);
}

void HeadlessMicrophone::Feed(const std::string& device, std::span<const float> samples) {
    for (auto& d : devices_)
        if (d->name == device) {
            // Samples due before now come from what was queued earlier.
            for (auto& weak : d->captures)
                if (auto c = weak.lock()) c->CatchUp();
            // If 0.1 s has passed at 16000 Hz with an empty queue, the catch-up above has already
            // written 1600 zeros, so the new samples start at the present and do not fill that
            // gap.
            d->queue->samples.insert(d->queue->samples.end(), samples.begin(), samples.end());
            return;
        }
    Log::Error("Microphone: no headless capture device named '" + device + "' to feed");
}

void HeadlessMicrophone::Remove(const std::string& device) {
    auto it =
        std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d->name == device; });
    // Unlike Feed, an unknown name is ignored without a log line.
    if (it == devices_.end()) return;
    (*it)->Unplug();
    devices_.erase(it);
}
