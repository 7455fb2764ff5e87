#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioClock.h"
#include "platform/AudioOutput.h"
#include "platform/CaptureBuffer.h"
#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/sdl/EventPump.h"

namespace {

bool g_sdlStarted = false;
// Zero means no handler is registered, which lets Shutdown run before any Install.
int g_eventHandler = 0;

// --- capture ------------------------------------------------------------------------------------------

class SdlCaptureSession;
// Holds the sessions without owning them: each adds itself when constructed and removes itself
// when destroyed, so a device event can find the session by its id.
std::vector<SdlCaptureSession*>& OpenSessions() {
    static std::vector<SdlCaptureSession*> sessions;
    return sessions;
}

// Device thread. SDL hands over `len` bytes of float32 mono samples.
void CaptureCallback(void* user, Uint8* stream, int len) {
    // The device is opened as mono float32, so bytes divided by 4 is the sample count: 2048 bytes
    // are 512 samples.
    static_cast<CaptureBuffer*>(user)->Append(reinterpret_cast<const float*>(stream),
                                              size_t(len) / sizeof(float));
}

class SdlCaptureSession final : public CaptureSession {
  public:
    SdlCaptureSession(SDL_AudioDeviceID id, std::string name, std::shared_ptr<CaptureBuffer> buffer)
        : id_(id), name_(std::move(name)), buffer_(std::move(buffer)) {
        OpenSessions().push_back(this);
    }
    ~SdlCaptureSession() override {
        // Leaving the list first keeps event handling from finding a session that is going away.
        // Close then runs before buffer_ is released, so the callback cannot write into freed
        // memory.
        std::erase(OpenSessions(), this);
        Close();
    }

    bool Active() override {
        // SDL reports a device that died as stopped, so polling finds the loss even when the
        // removal event has not been handled yet.
        if (id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) Lose();
        return id_ != 0;
    }
    SDL_AudioDeviceID id() const { return id_; }
    const std::string& name() const { return name_; }

    // The device went away: report once and close it (its thread stops writing before this returns).
    void Lose() {
        // Polling and the removal event may both report the same loss; the second finds id_ at 0
        // and logs nothing.
        if (id_ == 0) return;
        Log::Warning("Microphone: capture device '" + name_ + "' was removed; capture stopped");
        Close();
    }

  private:
    void Close() {
        // SDL_CloseAudioDevice waits for the device thread to finish; after it nothing uses the
        // buffer's raw pointer. Clearing id_ makes a second Close harmless.
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        id_ = 0;
    }

    SDL_AudioDeviceID id_;
    std::string name_;
    std::shared_ptr<CaptureBuffer> buffer_;  // the callback writes into it until the device is closed
};

class SdlMicrophone final : public MicrophoneBackend {
  public:
    std::vector<std::string> DeviceNames() override {
        std::vector<std::string> names;
        if (!g_sdlStarted) return names;
        // SDL may answer -1 when it cannot tell the number; the loop then does not run and the
        // list stays empty.
        int n = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < n; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
        return names;
    }

    std::unique_ptr<CaptureSession> Open(const std::string& device, int frequency,
                                         std::shared_ptr<CaptureBuffer> buffer) override {
        if (!g_sdlStarted) {
            Log::Error("Microphone: SDL audio is not running; cannot open '" + device + "'");
            return nullptr;
        }
        SDL_AudioSpec want{};
        want.freq = frequency;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = Uint16(SdlAudio::kBufferSamples);
        want.callback = CaptureCallback;
        // SDL keeps only this raw pointer. The session's shared_ptr is what keeps the buffer alive
        // while the device is open.
        want.userdata = buffer.get();
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts whatever the device gives into this format.
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.c_str(), 1, &want, &have, 0);
        if (id == 0) {
            Log::Error("Microphone: cannot open capture device '" + device + "': " + SDL_GetError());
            return nullptr;
        }
        auto session = std::make_unique<SdlCaptureSession>(id, device, std::move(buffer));
        // SDL opens devices paused. Capture starts only here, once the session owns both the
        // device and the buffer.
        SDL_PauseAudioDevice(id, 0);
        return session;
    }
};

// --- output -------------------------------------------------------------------------------------------

void OutputCallback(void* user, Uint8* stream, int len);

class SdlOutput final : public AudioOutputBackend {
  public:
    SdlOutput() {
        // Without a device id_ stays 0 and the object is still usable: voices can be created and
        // played, only nothing is heard.
        if (!g_sdlStarted) {
            Log::Warning("Audio output: SDL audio is not running; players follow the clock without sound");
            return;
        }
        if (!Open())
            Log::Warning(std::string("Audio output: no output device (") + SDL_GetError() +
                         "); players follow the clock without sound");
    }
    // Defined further down because it has to clear g_output, which is declared after this class.
    ~SdlOutput() override;

    int CreateVoice() override {
        Lock lock(this);
        return mixer_.CreateVoice();
    }
    void DestroyVoice(int voice) override {
        Lock lock(this);
        mixer_.DestroyVoice(voice);
    }
    void Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame, float volume) override {
        // The check comes before the lock because it may close the device; the lock then reads the
        // id_ that is left, possibly 0.
        CheckDevice();
        Lock lock(this);
        mixer_.Play(voice, std::move(buffer), startFrame, volume, AudioClock::Now());
    }
    void Stop(int voice) override {
        Lock lock(this);
        mixer_.Stop(voice);
    }
    void SetVolume(int voice, float volume) override {
        Lock lock(this);
        mixer_.SetVolume(voice, volume);
    }
    VoiceStatus Status(int voice) override {
        // Same order as in Play: a lost device is given up first, so the status already comes from
        // a mixer switched to the clock.
        CheckDevice();
        Lock lock(this);
        return mixer_.Status(voice, AudioClock::Now());
    }
    bool HasDevice() override {
        CheckDevice();
        return id_ != 0;
    }
    bool UsesDevices() override { return true; }

    SDL_AudioDeviceID id() const { return id_; }

    // The device went away: voices go on by the clock from where they were.
    void Lose() {
        if (id_ == 0) return;
        Log::Warning("Audio output: the output device was removed; players follow the clock without sound");
        Close();
    }

    // A device appeared: without one, sound goes to the default device again, the voices going on from
    // where the clock has brought them.
    void Reopen() {
        // An output that already works is kept, so a newly plugged device does not take the sound
        // over.
        if (id_ != 0 || !g_sdlStarted) return;
        if (Open())
            Log::Info("Audio output: an output device is there again; the players' sound goes to it");
        else
            Log::Warning(std::string("Audio output: a device appeared but does not open (") + SDL_GetError() +
                         "); players go on following the clock");
    }

    // Device thread, under SDL's device lock.
    void Mix(float* out, int frames) { mixer_.Mix(out, frames, SdlAudio::kOutputRate); }

  private:
    struct Lock {
        explicit Lock(SdlOutput* o) : id(o->id_) {
            if (id) SDL_LockAudioDevice(id);
        }
        ~Lock() {
            if (id) SDL_UnlockAudioDevice(id);
        }
        SDL_AudioDeviceID id;
    };
    // Opens the default output device and hands the voices to it (the device starts paused, so its
    // thread touches the mixer only after the switch).
    bool Open() {
        SDL_AudioSpec want{};
        want.freq = SdlAudio::kOutputRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = Uint16(SdlAudio::kOutputBufferSamples);
        want.callback = OutputCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) return false;
        id_ = id;
        mixer_.SetClockDriven(false, AudioClock::Now());
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }
    void CheckDevice() {
        if (id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) Lose();
    }
    void Close() {
        if (id_ == 0) return;
        // After the close the device thread is gone, so the mixer is the main thread's alone.
        SDL_CloseAudioDevice(id_);
        id_ = 0;
        mixer_.SetClockDriven(true, AudioClock::Now());
    }

    SDL_AudioDeviceID id_ = 0;
    AudioMixer mixer_;
};

// Lets device events and OutputDeviceId reach the output; null whenever none is installed.
SdlOutput* g_output = nullptr;  // the installed SDL output, owned by AudioOutput

SdlOutput::~SdlOutput() {
    // The comparison leaves the pointer alone if it already names another output or was cleared by
    // Shutdown.
    if (g_output == this) g_output = nullptr;
    Close();
}

void OutputCallback(void* user, Uint8* stream, int len) {
    // One channel makes a float a frame: 2048 bytes are 512 frames.
    static_cast<SdlOutput*>(user)->Mix(reinterpret_cast<float*>(stream), len / int(sizeof(float)));
}

// --- device events (main thread) ----------------------------------------------------------------------

void OnEvent(const SDL_Event& event) {
    if (event.type == SDL_AUDIODEVICEADDED) {
        // In an added event `which` is an index into the device list, so it can be used to ask for
        // the name; it is not the id of an open device.
        const char* name = SDL_GetAudioDeviceName(int(event.adevice.which), event.adevice.iscapture);
        Log::Info(std::string(event.adevice.iscapture ? "Microphone: capture device added: '"
                                                      : "Audio output: output device added: '") +
                  (name ? name : "?") + "'");
        // Capture devices are taken up by the recorder's watch of the device list.
        if (!event.adevice.iscapture && g_output) g_output->Reopen();
        return;
    }
    if (event.type != SDL_AUDIODEVICEREMOVED) return;
    // In a removed event `which` is the id of an opened device, unlike the index in an added
    // event, so it can be compared with the ids held here.
    const SDL_AudioDeviceID id = event.adevice.which;
    if (event.adevice.iscapture) {
        // A copy is walked, so the loop does not depend on the shared list staying unchanged while
        // sessions react.
        auto sessions = OpenSessions();
        for (SdlCaptureSession* s : sessions)
            if (s->id() == id) s->Lose();
    } else if (g_output && g_output->id() == id) {
        g_output->Lose();
    }
}

}  // namespace

namespace SdlAudio {

bool Install() {
    // Makes a repeated Install start from nothing, with no second handler and no second start of
    // the subsystem.
    Shutdown();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: SDL audio did not start (") + SDL_GetError() +
                     "); no microphone and no sound");
        g_sdlStarted = false;
    } else {
        g_sdlStarted = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        Log::Info(std::string("Audio: SDL audio driver '") + (driver ? driver : "?") + "'");
    }
    // The backends go in even when SDL did not start; they check g_sdlStarted themselves and
    // answer with no devices, a failed open or silent playback.
    Microphone::InstallBackend(std::make_unique<SdlMicrophone>());
    auto output = std::make_unique<SdlOutput>();
    // The raw pointer is taken before ownership moves to AudioOutput.
    g_output = output.get();
    AudioOutput::Install(std::move(output));
    g_eventHandler = EventPump::AddHandler(OnEvent);
    return g_sdlStarted;
}

uint32_t CaptureDeviceId(const std::string& device) {
    // A session whose device was lost stays listed with id 0 until it is destroyed, so it is
    // passed over here.
    for (SdlCaptureSession* s : OpenSessions())
        if (s->name() == device && s->id() != 0) return s->id();
    return 0;
}

uint32_t OutputDeviceId() {
    return g_output ? g_output->id() : 0;
}

void Shutdown() {
    // The handler goes first, so no device event can reach an output that is being taken down.
    if (g_eventHandler) EventPump::RemoveHandler(g_eventHandler);
    g_eventHandler = 0;
    if (g_output) {
        // Closes the output device before SDL's audio goes.
        g_output = nullptr;
        AudioOutput::Install(nullptr);
    }
    Microphone::InstallBackend(nullptr);
    // Balances the one successful start in Install; a failed start has nothing to quit.
    if (g_sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sdlStarted = false;
}

void CloseDevicesForExit() {
    const bool started = g_sdlStarted;
    // Everything Shutdown does but quitting SDL's audio: its driver's device-watching thread sleeps in
    // steps of 100 ms and the quit waits for it. The process ends right after; SDL's own memory stays
    // reachable from its globals until then.
    g_sdlStarted = false;
    Shutdown();
    g_sdlStarted = started;
}

}  // namespace SdlAudio
