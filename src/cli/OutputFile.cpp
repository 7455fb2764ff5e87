#include "cli/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/SavWav.h"

namespace cli {

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string& error) {
    const std::filesystem::path temp =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    const int savedErrno = errno;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    error = "cannot write " + path.string() + ": " + std::strerror(ok ? errno : savedErrno);
    ::unlink(temp.c_str());
    return false;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool WriteWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                        std::string& error) {
    // The image a mono clip of these samples at 22050 Hz gives, without copying them into a clip first.
    const std::vector<uint8_t> image = SavWav::ConvertToWavBytes(samples, 1, 22050);
    return WriteFileAtomically(path, image, error);
}

bool WriteWavAtomically(const std::filesystem::path& path, const AudioClip& clip, std::string& error) {
    const std::vector<uint8_t> image = SavWav::ConvertToWavBytes(clip);
    return WriteFileAtomically(path, image, error);
}

}  // namespace cli
