#include "pulse/PulseServer.h"

#include <dlfcn.h>
#include <kiss_fftr.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/TestEnv.h"

extern char** environ;

namespace pulsetest {

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The exit status of a finished child (-1 when a signal ended it).
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SDL loads libpulse when its pulseaudio driver starts and unloads it when the driver ends. Loaded once
// more here, never to be unloaded, its frames stay named in the leak checker's reports.
const bool g_pulsePinned = [] {
    for (const char* lib : {"libpulse.so.0", "libpulse-simple.so.0"}) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

}  // namespace

bool PulseInstalled() {
    return testenv::Shell("command -v pulseaudio >/dev/null 2>&1") == 0;
}

bool PulseServer::Script(const std::string& verb, std::string* out) {
    const fs::path script = testenv::SourceDir() / "scripts" / "pulse-server.sh";
    std::string command = "bash " + Quote(script.string()) + " " + verb + " " + Quote(dir_.string());
    if (verb == "start") command += " " + std::to_string(getpid());
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    if (out) *out = text;
    return status != -1 && ExitStatus(status) == 0;
}

bool PulseServer::Start(const fs::path& dir, std::string& error) {
    Stop();
    dir_ = dir;
    std::string out;
    if (!Script("start", &out)) {
        error = "scripts/pulse-server.sh start failed:\n" + out;
        return false;
    }
    running_ = true;
    // Lines of: export NAME='value'
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        const std::string prefix = "export ";
        const size_t eq = line.find('=');
        if (line.rfind(prefix, 0) != 0 || eq == std::string::npos) continue;
        const std::string name = line.substr(prefix.size(), eq - prefix.size());
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        setenv(name.c_str(), value.c_str(), 1);
        env_.push_back(name);
    }
    if (!std::getenv("PULSE_SERVER")) {
        error = "scripts/pulse-server.sh start printed no PULSE_SERVER:\n" + out;
        return false;
    }
    return true;
}

void PulseServer::Stop() {
    if (!running_) return;
    Script("stop");
    for (const auto& name : env_) unsetenv(name.c_str());
    env_.clear();
    running_ = false;
}

bool PulseServer::MicOff() {
    return Script("mic-off");
}
bool PulseServer::MicOn() {
    return Script("mic-on");
}

// --- child processes ----------------------------------------------------------------------------------

Child::~Child() {
    if (pid_ > 0) Interrupt();
}

bool Child::Spawn(const std::vector<std::string>& argv, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

bool Child::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = ExitStatus(status);
        pid_ = -1;
        return false;
    }
    return true;
}

int Child::Interrupt() {
    if (Running()) kill(pid_, SIGINT);
    return Wait();
}

int Child::Wait() {
    if (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) status_ = ExitStatus(status);
        pid_ = -1;
    }
    return status_;
}

std::vector<std::string> PlayIntoMicrophone(const fs::path& wav) {
    return {"pacat", "--playback", "--device=voice", "--file-format=wav", wav.string()};
}

std::vector<std::string> RecordSpeakers(int rate) {
    return {"parec",        "--device=speakers.monitor",      "--format=float32le",
            "--channels=1", "--rate=" + std::to_string(rate), "--raw"};
}

std::vector<float> ReadRawFloats(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    return samples;
}

// --- matching -----------------------------------------------------------------------------------------

Match BestMatch(std::span<const float> hay, std::span<const float> needle) {
    if (hay.empty() || needle.empty()) return {};
    size_t n = 1;
    while (n < hay.size() + needle.size()) n *= 2;
    struct Free {
        void operator()(kiss_fftr_state* s) const { kiss_fftr_free(s); }
    };
    std::unique_ptr<kiss_fftr_state, Free> forward(kiss_fftr_alloc(int(n), 0, nullptr, nullptr));
    std::unique_ptr<kiss_fftr_state, Free> inverse(kiss_fftr_alloc(int(n), 1, nullptr, nullptr));
    std::vector<float> a(n, 0.f), b(n, 0.f);
    std::copy(hay.begin(), hay.end(), a.begin());
    std::copy(needle.begin(), needle.end(), b.begin());
    std::vector<kiss_fft_cpx> fa(n / 2 + 1), fb(n / 2 + 1);
    kiss_fftr(forward.get(), a.data(), fa.data());
    kiss_fftr(forward.get(), b.data(), fb.data());
    // hay's spectrum times the needle's conjugate: the circular correlation, lag k at index k (mod n).
    for (size_t k = 0; k < fa.size(); ++k) {
        const std::complex<float> p =
            std::complex<float>(fa[k].r, fa[k].i) * std::conj(std::complex<float>(fb[k].r, fb[k].i));
        fa[k] = {p.real(), p.imag()};
    }
    std::vector<float> corr(n);
    kiss_fftri(inverse.get(), fa.data(), corr.data());

    const long hayLen = long(hay.size()), needleLen = long(needle.size());
    Match best;
    float top = -1.f;
    for (long lag = -(needleLen - 1); lag < hayLen; ++lag) {
        const float v = corr[size_t((lag + long(n)) % long(n))];
        if (v > top) {
            top = v;
            best.lag = lag;
        }
    }
    // The normalised value at that lag, summed directly.
    double xy = 0, xx = 0, yy = 0;
    for (long i = std::max(0L, -best.lag); i < needleLen && i + best.lag < hayLen; ++i) {
        const double x = hay[size_t(i + best.lag)], y = needle[size_t(i)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    best.correlation = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    return best;
}

std::vector<float> EverySecond(std::span<const float> samples, size_t phase) {
    std::vector<float> out;
    out.reserve(samples.size() / 2 + 1);
    for (size_t i = phase; i < samples.size(); i += 2) out.push_back(samples[i]);
    return out;
}

std::vector<PartMatch> MatchInParts(std::span<const float> hay, std::span<const float> needle, size_t part) {
    std::vector<PartMatch> parts;
    if (part == 0 || needle.size() < part) return parts;
    auto rms = [&](size_t from) {
        double e = 0;
        for (size_t i = from; i < from + part; ++i) e += double(needle[i]) * needle[i];
        return std::sqrt(e / double(part));
    };
    double loudest = 0;
    for (size_t from = 0; from + part <= needle.size(); from += part) loudest = std::max(loudest, rms(from));
    for (size_t from = 0; from + part <= needle.size(); from += part) {
        if (rms(from) < 0.1 * loudest) continue;  // a pause: any lag fits it
        const Match m = BestMatch(hay, needle.subspan(from, part));
        parts.push_back({long(from), m.lag - long(from), m.correlation});
    }
    return parts;
}

}  // namespace pulsetest
