// The sound-server tests' own PulseAudio server (scripts/pulse-server.sh: a null sink "speakers" as the
// output, a null sink "voice" whose remapped monitor is the source "microphone"), the pulseaudio-utils
// clients that play into the microphone and record the speakers, and the signal matching the tests
// compare with.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace pulsetest {

namespace fs = std::filesystem;

// True when the pulseaudio program is on the PATH.
bool PulseInstalled();

// One server in a folder of its own; this process and every process it starts afterwards talk to it
// (PULSE_SERVER and the rest of the script's environment are set), never to a desktop's server. The
// server also ends when this process ends, however it ends.
class PulseServer {
  public:
    PulseServer() = default;
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() { Stop(); }

    // Starts it in `dir` (made when missing); false with the script's output in `error`.
    bool Start(const fs::path& dir, std::string& error);
    // Stops it and takes its environment away again.
    void Stop();
    bool running() const { return running_; }

    // Unloads the microphone's module (the source goes, as a microphone unplugged), loads it again.
    bool MicOff();
    bool MicOn();

    const fs::path& dir() const { return dir_; }

  private:
    bool Script(const std::string& verb, std::string* out = nullptr);

    fs::path dir_;
    std::vector<std::string> env_;
    bool running_ = false;
};

// A program running beside the test (pacat, parec), its standard output into a file when one is given.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    bool Spawn(const std::vector<std::string>& argv, const fs::path& out = {});
    // Still running (reaps it once it has ended).
    bool Running();
    // SIGINT (pacat and parec end cleanly on it), then waits; the exit status, or -1.
    int Interrupt();
    // Waits for the end; the exit status, or -1.
    int Wait();

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Plays a WAV file into the microphone's sink ("voice") to its end.
std::vector<std::string> PlayIntoMicrophone(const fs::path& wav);
// Records what reaches the speakers as raw float32 mono samples at `rate` Hz on standard output.
std::vector<std::string> RecordSpeakers(int rate);

// Raw float32 little-endian samples of a file (parec's output).
std::vector<float> ReadRawFloats(const fs::path& file);
// Every second sample from `phase` (0 or 1) on: a recording at twice a sound's rate, of a sound that
// was converted up to it, taken back to the sound's rate with no filter and no fractional delay (the
// two phases lie half a sample of the sound apart).
std::vector<float> EverySecond(std::span<const float> samples, size_t phase);

// Where `needle` lines up best within `hay` (the lag of needle[0] in hay, negative when the needle
// starts before the hay), found by FFT cross-correlation, and the normalised correlation there: the
// products' sum over the overlap divided by the square root of both sides' energies over it (1 for an
// exact copy at any gain).
struct Match {
    long lag = 0;
    double correlation = 0;
};
Match BestMatch(std::span<const float> hay, std::span<const float> needle);

// The needle cut into parts of `part` samples, each found in the hay on its own, so that a sound that
// reached a device whole but with a short gap in it (a busy machine let the device run dry for a buffer)
// still shows every part heard and in what order. `offset` is where the needle's first sample would lie
// for this part (the part's lag less its place in the needle): equal for every part when nothing was
// inserted or lost, growing by the gap after one. Quiet parts (under a tenth of the loudest part's RMS)
// are left out, since any lag fits a pause.
struct PartMatch {
    long from = 0;
    long offset = 0;
    double correlation = 0;
};
std::vector<PartMatch> MatchInParts(std::span<const float> hay, std::span<const float> needle, size_t part);

}  // namespace pulsetest
