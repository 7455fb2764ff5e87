// The microphone service: the capture devices' names, a looping capture of whole seconds at a rate into
// an audio clip the device fills by itself, the write position, whether a device is capturing, and stop.
//
// Devices: the backend's devices in its order, then the file microphone "file:" + path when a file is set
// (SetFilePath, else the environment variable TALOMIR_MIC_FILE). The file microphone is listed last so the
// stored numbers of real devices keep their meaning; it plays the file (any format libsndfile reads,
// converted to the capture rate) into the capture at real-time pace on the audio clock, then silence (or
// the file again, from its start, while UseFileForThisRun holds).
//
// Backends: the headless one is installed by default (HeadlessMicrophone: devices and samples a test
// gives, paced by the audio clock); the game installs SDL's at start-up (platform/sdl/SdlAudio.h).
//
// Reading a capture: the clip's samples and GetPosition may be read at any time. Read the position first,
// then the samples (or call Snapshot, which does both): the copy then holds every sample before that
// position as written. A device that goes away stops its capture with a warning line; IsRecording turns
// false, the clip keeps what was captured, and Start can be called again.
//
// Failures write a log line and return no clip; nothing is thrown. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioClip.h"

class CaptureBuffer;

// One running capture on a backend's device; destroying it closes the device.
class CaptureSession {
  public:
    virtual ~CaptureSession() = default;
    // False once the device has gone (removed, failed).
    virtual bool Active() = 0;
};

class MicrophoneBackend {
  public:
    virtual ~MicrophoneBackend() = default;
    // Capture device names in the backend's order.
    virtual std::vector<std::string> DeviceNames() = 0;
    // Opens `device` to write mono samples at `frequency` Hz into `buffer`; on failure writes an error line
    // and returns null.
    virtual std::unique_ptr<CaptureSession> Open(const std::string& device, int frequency,
                                                 std::shared_ptr<CaptureBuffer> buffer) = 0;
};

// Whether the system lets the game's capture run: in a browser the page asks for the microphone and its
// audio waits for the player's first tap; the desktop's devices are always Open.
enum class MicrophoneAccess {
    Open,
    // Not yet: the permission prompt is unanswered, or the audio waits for a gesture. A capture started now
    // may deliver nothing (or a single buffer of silence) until then.
    Waiting,
    // Refused, or there is no microphone: a capture delivers nothing.
    Refused,
};

struct Microphone {
    // The prefix of the file microphone's name.
    static constexpr const char* kFilePrefix = "file:";

    // Device names: the backend's, then the file microphone's when a file is set.
    static std::vector<std::string> devices();

    // Starts capturing on the device (an empty name: the first device) into a new mono clip of
    // `lengthSec` whole seconds at `frequency` Hz; with loop the device writes round and round, without it
    // stops when the clip is full. A capture already running on the device is ended first. No device, an
    // unknown name, a bad length or rate, or a device that does not open: an error line and null.
    static AudioClipPtr Start(const std::string& deviceName, bool loop, int lengthSec, int frequency);
    // The same with an index into devices(); an index outside the list is an error.
    static AudioClipPtr Start(int deviceIndex, bool loop, int lengthSec, int frequency);

    // The index in the capture clip the next sample goes to (0 without a capture on the device).
    static int GetPosition(const std::string& deviceName);
    // True while the device writes into its capture.
    static bool IsRecording(const std::string& deviceName);
    // Stops the capture on the device (the clip keeps its samples). Nothing happens without one.
    static void End(const std::string& deviceName);
    // Stops every capture.
    static void EndAll();

    // Copies the device's capture clip into `out` (resized to the clip) and returns the write position the
    // copy is consistent with; -1 without a capture.
    static int Snapshot(const std::string& deviceName, std::vector<float>& out);

    // The file the file microphone plays; an empty path removes the setting (the environment variable
    // TALOMIR_MIC_FILE then applies). Also ends UseFileForThisRun.
    static void SetFilePath(std::string path);
    // Makes the file microphone the one device of this run (the game's --mic-file): it plays the file round
    // and round, so a recording started at any time has sound, and every call above that names a device
    // (by name, by index, or empty for the first) goes to it instead, so a stored choice of another device
    // keeps its value and takes effect in a later run. An empty path ends it.
    static void UseFileForThisRun(std::string path);
    // The device every call goes to while UseFileForThisRun holds, else empty.
    static std::string RunDevice();
    // The file microphone's device name, or empty when no file is set.
    static std::string FileDeviceName();

    // The access of the device's capture: what the probe says for the backend's devices (Open without a
    // probe), always Open for the file microphone.
    static MicrophoneAccess Access(const std::string& deviceName);
    // Installs the probe of the browser build (platform/web/WebPage.h); tests set one to play a page's
    // states. Empty: none.
    static void SetAccessProbe(std::function<MicrophoneAccess()> probe);

    // Installs a backend, ending every capture first. Null installs a new headless one.
    static void InstallBackend(std::unique_ptr<MicrophoneBackend> backend);
    static MicrophoneBackend& backend();
};

// The default backend: devices that exist only in the program. A test names them, feeds them samples and
// removes them. Captured samples arrive at the capture rate on the audio clock (the virtual clock in the
// headless runtime): by clock time t after Start, floor(t × rate) samples are in. What was fed is delivered
// once, then silence.
class HeadlessMicrophone final : public MicrophoneBackend {
  public:
    // Installs a new headless backend with one device, "Headless Microphone", and returns it (valid until
    // another backend is installed).
    static HeadlessMicrophone& Install();

    HeadlessMicrophone();
    ~HeadlessMicrophone() override;

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CaptureSession> Open(const std::string& device, int frequency,
                                         std::shared_ptr<CaptureBuffer> buffer) override;

    // Replaces the device list (captures on devices that are no longer listed stop, as when unplugged).
    void SetDevices(std::vector<std::string> names);
    // Queues samples the device delivers next (at the capture rate, from now or after what is queued).
    void Feed(const std::string& device, std::span<const float> samples);
    // Unplugs a device: a capture on it stops with a warning line and the name leaves the list.
    void Remove(const std::string& device);

    struct Device;

  private:
    std::vector<std::shared_ptr<Device>> devices_;
};
