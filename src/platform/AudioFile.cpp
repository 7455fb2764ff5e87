#include "platform/AudioFile.h"

#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

bool ProbeAudioFile(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file: " + path;
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = "not a file: " + path;
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::filesystem::file_size(path, ec) == 0 && !ec) {
        error = "empty file: " + path;
        return false;
    }
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = "not an audio file: " + path + " (" + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.frames <= 0 || info.channels < 1 || info.samplerate < 1) {
        error = "no audio in file: " + path;
        return false;
    }
    return true;
}

bool ReadAudioFileMono(const std::string& path, int targetRate, std::vector<float>& out, std::string& error) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file: " + path;
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = "not a file: " + path;
        return false;
    }
    if (std::filesystem::file_size(path, ec) == 0 && !ec) {
        error = "empty file: " + path;
        return false;
    }
    if (targetRate < 1) {
        error = "bad target rate " + std::to_string(targetRate);
        return false;
    }

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = "not an audio file: " + path + " (" + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.frames <= 0 || info.channels < 1 || info.samplerate < 1) {
        error = "no audio in file: " + path;
        return false;
    }
    // Float reads are normalised: 16-bit values come out as value / 32768.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const size_t channels = size_t(info.channels);
    std::vector<float> mono;
    if (channels == 1) {
        mono.resize(size_t(info.frames));
        const sf_count_t got = sf_readf_float(file.get(), mono.data(), info.frames);
        if (got <= 0) {
            error = "cannot read the audio of " + path + " (" + sf_strerror(file.get()) + ")";
            return false;
        }
        mono.resize(size_t(got));
    } else {
        std::vector<float> interleaved(size_t(info.frames) * channels);
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), info.frames);
        if (got <= 0) {
            error = "cannot read the audio of " + path + " (" + sf_strerror(file.get()) + ")";
            return false;
        }
        mono.resize(size_t(got));
        for (size_t i = 0; i < mono.size(); ++i) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
            mono[i] = sum / float(channels);
        }
    }

    if (info.samplerate == targetRate) {
        out = std::move(mono);
        return true;
    }
    const double ratio = double(targetRate) / double(info.samplerate);
    const long expected = long(std::llround(double(mono.size()) * ratio));
    std::vector<float> converted(size_t(expected) + 64);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = long(mono.size());
    data.data_out = converted.data();
    data.output_frames = long(converted.size());
    data.src_ratio = ratio;
    if (int rc = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); rc != 0) {
        error =
            "cannot convert " + path + " to " + std::to_string(targetRate) + " Hz (" + src_strerror(rc) + ")";
        return false;
    }
    converted.resize(size_t(data.output_frames_gen));
    if (converted.empty()) {
        error = "no audio left after converting " + path + " to " + std::to_string(targetRate) + " Hz";
        return false;
    }
    out = std::move(converted);
    return true;
}
