#include "platform/AudioFile.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/RegularFile.h"

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

struct ResamplerDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

std::string Fixed2(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

// The longest duration as words: "1 hour", "60 s".
std::string Duration(double s) {
    if (s >= 3600 && std::fmod(s, 3600) == 0) {
        const double hours = s / 3600;
        return Seconds(hours) + (hours == 1 ? " hour" : " hours");
    }
    return Seconds(s) + " s";
}

// A header whose data chunk is longer than the file: libsndfile shortens the stream to what the file holds
// and says so in its log ("data : 132300 (should be 29956)"). A length of 0, or one near or past 2^31
// (espeak-ng --stdout writes 0x7FFFF000, others 0x7FFFFFFF or 0xFFFFFFFF), is the mark of a stream written
// without a known length, not of a cut file.
bool HeaderClaimsMoreThanTheFile(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tag = line.find_first_not_of(' ');
        if (tag == std::string::npos) continue;
        if (line.compare(tag, 4, "data") != 0 && line.compare(tag, 4, "SSND") != 0) continue;
        unsigned long long claimed = 0, actual = 0;
        const size_t colon = line.find(':', tag);
        if (colon == std::string::npos) continue;
        if (std::sscanf(line.c_str() + colon + 1, " %llu (should be %llu)", &claimed, &actual) != 2) continue;
        if (claimed == 0 || claimed >= 0x7FFF0000ull) continue;
        if (claimed > actual) return true;
    }
    return false;
}

// Opens a regular file for reading without blocking (platform/RegularFile.h): a FIFO's open would wait
// for a writer.
int OpenAudioFd(const std::string& path, std::string& error, AudioFileProblem& problem, long long& bytes) {
    const RegularFileOpen opened = OpenRegularFile(path, O_RDONLY);
    switch (opened.status) {
        case RegularFileStatus::Ok:
            break;
        case RegularFileStatus::Missing:
            problem = AudioFileProblem::Missing;
            error = "no such file: " + path;
            return -1;
        case RegularFileStatus::NotRegular: {
            std::error_code ec;
            if (std::filesystem::is_directory(path, ec)) {
                problem = AudioFileProblem::Folder;
                error = "not a file: " + path + " is a folder";
            } else {
                problem = AudioFileProblem::NotRegular;
                error = "not a regular file: " + path + " (a pipe, socket or device is not read)";
            }
            return -1;
        }
        case RegularFileStatus::TooLarge:
        case RegularFileStatus::Failed:
            problem = AudioFileProblem::Unreadable;
            error = "cannot read " + path + ": " + std::strerror(opened.error);
            return -1;
    }
    if (opened.size == 0) {
        ::close(opened.fd);
        problem = AudioFileProblem::Empty;
        error = "empty file: " + path;
        return -1;
    }
    bytes = (long long)opened.size;
    return opened.fd;
}

// Appends converted blocks to `out`; the converter keeps its state between blocks.
class Converter {
  public:
    Converter(double ratio, std::vector<float>& out) : ratio_(ratio), out_(out) {}

    bool Open(std::string& error) {
        int rc = 0;
        state_.reset(src_new(SRC_SINC_BEST_QUALITY, 1, &rc));
        // The browser build's library is built without the best converter (its table would be most of
        // the page's download): the medium one, the same filter with a narrower pass band, takes its place.
        if (!state_) state_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &rc));
        if (!state_) error = src_strerror(rc);
        return bool(state_);
    }

    bool Feed(const float* in, long frames, bool last, std::string& error) {
        SRC_DATA data{};
        data.data_in = in;
        data.input_frames = frames;
        data.src_ratio = ratio_;
        data.end_of_input = last ? 1 : 0;
        for (;;) {
            block_.resize(size_t(double(std::max(frames, 1L)) * ratio_) + 256);
            data.data_out = block_.data();
            data.output_frames = long(block_.size());
            if (int rc = src_process(state_.get(), &data); rc != 0) {
                error = src_strerror(rc);
                return false;
            }
            out_.insert(out_.end(), block_.begin(), block_.begin() + data.output_frames_gen);
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
            // At the end of the input the converter is drained until it gives nothing more.
            if (data.input_frames > 0) continue;
            if (last && data.output_frames_gen > 0) continue;
            return true;
        }
    }

  private:
    double ratio_;
    std::vector<float>& out_;
    std::vector<float> block_;
    std::unique_ptr<SRC_STATE, ResamplerDeleter> state_;
};

}  // namespace

namespace {

// Opens the file as audio and checks what its header says; the file is returned open for reading.
std::unique_ptr<SNDFILE, SndfileCloser> OpenAudio(const std::string& path, SF_INFO& info, std::string& error,
                                                  AudioFileProblem& problem, long long* fileBytes = nullptr) {
    long long bytes = 0;
    const int fd = OpenAudioFd(path, error, problem, bytes);
    if (fileBytes) *fileBytes = bytes;
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file (and at once when the open fails).
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file) {
        problem = AudioFileProblem::NotAudio;
        error = "not an audio file: " + path + " (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (info.frames <= 0 || info.channels < 1) {
        problem = AudioFileProblem::Empty;
        error = "no audio in file: " + path;
        return nullptr;
    }
    if (info.samplerate < kLowestAudioFileRate || info.samplerate > kHighestAudioFileRate) {
        problem = AudioFileProblem::Rate;
        error = "unsupported sample rate in " + path + ": " + std::to_string(info.samplerate) + " Hz (" +
                std::to_string(kLowestAudioFileRate) + " to " + std::to_string(kHighestAudioFileRate) +
                " Hz are read)";
        return nullptr;
    }
    if (HeaderClaimsMoreThanTheFile(file.get())) {
        problem = AudioFileProblem::Damaged;
        error = "truncated or damaged audio: " + path + " is shorter than its header says";
        return nullptr;
    }
    return file;
}

// Input frames read past the limit while converting, so that the converter's delay is filled and the
// output reaches the limit's length (the best sinc filter holds a few hundred frames).
constexpr double kConverterSlack = 8192;

// The reading of both entry points. With `cutAtLimit` the read ends once `seconds` of output are there
// (`cut` set when the file goes on); without it a file longer than `seconds` is refused as too long.
void Decode(const std::string& path, int targetRate, double seconds, bool cutAtLimit,
            const std::atomic<bool>* stop, AudioFileRead& r, bool& tooLong) {
    std::vector<float>& out = r.samples;
    auto fail = [&](AudioFileProblem problem, std::string error) {
        out.clear();
        out.shrink_to_fit();
        r.problem = problem;
        r.error = std::move(error);
        r.cut = false;
    };
    if (targetRate < 1) {
        fail(AudioFileProblem::Conversion, "bad target rate " + std::to_string(targetRate));
        return;
    }
    SF_INFO info{};
    long long fileBytes = 0;
    std::unique_ptr<SNDFILE, SndfileCloser> file = OpenAudio(path, info, r.error, r.problem, &fileBytes);
    if (!file) return;
    // Float reads are normalised: 16-bit values come out as value / 32768.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const size_t channels = size_t(info.channels);
    const double longestFrames = std::max(0.0, seconds) * double(info.samplerate);
    // A header that says "unknown length" gives the largest count; there is then nothing to compare.
    const bool lengthKnown = info.frames != std::numeric_limits<sf_count_t>::max();
    if (lengthKnown) r.fileSeconds = double(info.frames) / double(info.samplerate);
    const bool convert = info.samplerate != targetRate;
    const double ratio = double(targetRate) / double(info.samplerate);
    const size_t longestOut = size_t(std::llround(std::max(0.0, seconds) * double(targetRate)));

    // The header's count is only a hint: the reservation is bounded by the longest read and by 64 frames
    // a byte of the file (more than PCM, FLAC, Vorbis or MP3 hold; a rarer stream beyond it just grows
    // the buffer), so a small file with a false count reserves little. Growing the buffer from a small
    // start instead copies it at each doubling (half a gigabyte of copies for an hour) and leaves up to
    // half of the last one unused.
    constexpr double kMostFramesPerByte = 64;
    const double expected = std::min({double(info.frames), longestFrames + (convert ? kConverterSlack : 0),
                                      double(fileBytes) * kMostFramesPerByte});
    out.reserve(size_t(expected * ratio) + (convert ? 256 : 0));
    Converter converter(ratio, out);
    if (convert && !converter.Open(r.error)) {
        fail(AudioFileProblem::Conversion,
             "cannot convert " + path + " to " + std::to_string(targetRate) + " Hz (" + r.error + ")");
        return;
    }

    const size_t blockFrames = std::max<size_t>(1, 65536 / channels);
    std::vector<float> interleaved(blockFrames * channels);
    std::vector<float> mono(channels > 1 ? blockFrames : 0);
    // A 16-bit file of one channel (what the game and espeak-ng write) is read as its values.
    const bool stored16 = channels == 1 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    std::vector<int16_t> stored(stored16 ? blockFrames : 0);
    double readFrames = 0;
    bool reachedEnd = false;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            fail(AudioFileProblem::Stopped, "the reading of " + path + " was stopped");
            return;
        }
        size_t want = blockFrames;
        if (cutAtLimit) {
            // Only what the limit still needs (and the converter's delay on top).
            const double need = std::max(0.0, longestFrames - readFrames) + (convert ? kConverterSlack : 0);
            if (need < 1) break;
            want = size_t(std::min(double(blockFrames), std::ceil(need)));
        }
        // One channel at the file's rate is read straight into the output, where there is room.
        const bool direct = channels == 1 && !convert && out.capacity() - out.size() >= want;
        const size_t before = out.size();
        if (direct) out.resize(before + want);
        float* target = direct ? out.data() + before : interleaved.data();
        sf_count_t got = 0;
        if (stored16) {
            // As stored, one read call a block (the float read goes through the library's 8-KiB
            // buffer), then scaled as the library scales them: value / 32768, which is exact.
            got = sf_readf_short(file.get(), stored.data(), sf_count_t(want));
            for (sf_count_t i = 0; i < got; ++i) target[i] = float(stored[size_t(i)]) * (1.f / 32768.f);
        } else {
            got = sf_readf_float(file.get(), target, sf_count_t(want));
        }
        if (direct) out.resize(before + size_t(std::max<sf_count_t>(got, 0)));
        if (got > 0 && sf_error(file.get()) != SF_ERR_NO_ERROR) readFrames += double(got);
        if (got < 0 || sf_error(file.get()) != SF_ERR_NO_ERROR) {
            r.framesDecoded = (long long)readFrames;
            fail(AudioFileProblem::Damaged, "truncated or damaged audio: reading " + path + " failed after " +
                                                Fixed2(readFrames / info.samplerate) + " s (" +
                                                sf_strerror(file.get()) + ")");
            return;
        }
        readFrames += double(got);
        r.framesDecoded = (long long)readFrames;
        if (!cutAtLimit && readFrames > longestFrames) {
            tooLong = true;
            fail(AudioFileProblem::TooLong,
                 path + " is too long: at most " + Duration(seconds) + " of audio is read");
            return;
        }
        const size_t n = size_t(got);
        // One channel is used as read; several are averaged into `mono`.
        const float* samples = channels == 1 ? interleaved.data() : mono.data();
        if (channels > 1) {
            for (size_t i = 0; i < n; ++i) {
                float sum = 0;
                for (size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
                mono[i] = sum / float(channels);
            }
        }
        reachedEnd = n < want;
        if (convert) {
            if (!converter.Feed(samples, long(n), reachedEnd, r.error)) {
                fail(AudioFileProblem::Conversion, "cannot convert " + path + " to " +
                                                       std::to_string(targetRate) + " Hz (" + r.error + ")");
                return;
            }
        } else if (!direct) {
            out.insert(out.end(), samples, samples + n);
        }
        if (reachedEnd) break;
        if (cutAtLimit && out.size() >= longestOut) break;
    }
    if (reachedEnd && lengthKnown && readFrames < double(info.frames)) {
        char counts[96];
        std::snprintf(counts, sizeof counts, "%.0f of the %lld frames", readFrames, (long long)info.frames);
        fail(AudioFileProblem::Damaged,
             "truncated or damaged audio: " + path + " holds " + counts + " its header says");
        return;
    }
    if (readFrames == 0) {
        fail(AudioFileProblem::Empty, "no audio in file: " + path);
        return;
    }
    if (cutAtLimit) {
        // Past the limit: read up to the end (within the converter's slack), or stopped before it.
        r.cut =
            reachedEnd ? readFrames > longestFrames : (!lengthKnown || double(info.frames) > longestFrames);
        if (out.size() > longestOut) out.resize(longestOut);
    }
    if (out.empty()) {
        fail(AudioFileProblem::Conversion,
             "no audio left after converting " + path + " to " + std::to_string(targetRate) + " Hz");
        return;
    }
}

}  // namespace

bool ProbeAudioFile(const std::string& path, std::string& error) {
    SF_INFO info{};
    AudioFileProblem problem = AudioFileProblem::None;
    return bool(OpenAudio(path, info, error, problem));
}

bool ReadAudioFileMono(const std::string& path, int targetRate, std::vector<float>& out, std::string& error,
                       double longestSeconds, bool* tooLong) {
    AudioFileRead r;
    bool longer = false;
    Decode(path, targetRate, longestSeconds, false, nullptr, r, longer);
    if (tooLong) *tooLong = longer;
    out = std::move(r.samples);
    if (!r.ok()) error = std::move(r.error);
    return r.ok();
}

AudioFileRead ReadAudioFileStart(const std::string& path, int targetRate, double seconds,
                                 const std::atomic<bool>* stop) {
    AudioFileRead r;
    bool unused = false;
    Decode(path, targetRate, seconds, true, stop, r, unused);
    return r;
}
