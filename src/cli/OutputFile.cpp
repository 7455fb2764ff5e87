#include "cli/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/SavWav.h"

namespace cli {

namespace {

// Writes the file through a temporary name: `produce` is called with a function that appends bytes.
template <typename Produce>
bool WriteThroughTemporary(const std::filesystem::path& path, std::string& error, Produce produce) {
    const std::filesystem::path temp =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    int failure = 0;
    auto append = [&](const uint8_t* data, size_t size) {
        size_t done = 0;
        while (failure == 0 && done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                failure = n < 0 ? errno : EIO;
            else
                done += size_t(n);
        }
    };
    produce(append);
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
    if (failure == 0) return true;
    error = "cannot write " + path.string() + ": " + std::strerror(failure);
    ::unlink(temp.c_str());
    return false;
}

// The WAV image, header first, then the values converted block by block (no image of a long clip is
// held in memory). `read(at, block)` fills block with the values from index `at`.
template <typename Read>
bool WriteWav(const std::filesystem::path& path, size_t values, int channels, Read read, std::string& error) {
    return WriteThroughTemporary(path, error, [&](auto append) {
        const std::vector<uint8_t> header = SavWav::Header(channels, 22050, uint32_t(values * 2));
        append(header.data(), header.size());
        constexpr size_t kBlock = 16384;
        std::vector<float> block(kBlock);
        std::vector<uint8_t> bytes(2 * kBlock);
        for (size_t at = 0; at < values; at += kBlock) {
            const size_t n = std::min(kBlock, values - at);
            std::span<float> part(block.data(), n);
            read(at, part);
            SavWav::ConvertValues(part, bytes.data());
            append(bytes.data(), 2 * n);
        }
    });
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string& error) {
    return WriteThroughTemporary(path, error, [&](auto append) { append(bytes.data(), bytes.size()); });
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool WriteWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                        std::string& error) {
    return WriteWav(
        path, samples.size(), 1,
        [&](size_t at, std::span<float> out) { std::copy_n(samples.begin() + at, out.size(), out.begin()); },
        error);
}

bool WriteWavAtomically(const std::filesystem::path& path, const AudioClip& clip, std::string& error) {
    // The tool writes only its own mono clips at the game's rate.
    if (clip.frequency() != 22050 || clip.channels() != 1) {
        error = "cannot write " + path.string() + ": not a mono clip at 22050 Hz";
        return false;
    }
    return WriteWav(
        path, size_t(clip.samples()), 1,
        [&](size_t at, std::span<float> out) {
            if (!clip.GetData(out, int(at), false)) std::fill(out.begin(), out.end(), 0.f);
        },
        error);
}

}  // namespace cli
