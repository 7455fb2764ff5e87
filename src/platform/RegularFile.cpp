#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

RegularFileOpen Refused(RegularFileStatus status, int error = 0) {
    RegularFileOpen r;
    r.status = status;
    r.error = error;
    return r;
}

std::string Size(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

RegularFileOpen OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
    // A look at the name first, so that a FIFO or a device is never opened at all (opening some devices
    // does something by itself). A missing file is left to the open when the caller creates it.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        const int error = errno;
        if (!IsMissing(error) || !(flags & O_CREAT))
            return Refused(IsMissing(error) ? RegularFileStatus::Missing : RegularFileStatus::Failed, error);
    } else if (!S_ISREG(named.st_mode)) {
        return Refused(RegularFileStatus::NotRegular);
    }

    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (IsMissing(error)) return Refused(RegularFileStatus::Missing, error);
        // A FIFO put in the file's place since the look above, with no reader (a write-only open without
        // blocking), or a device without its hardware.
        if (error == ENXIO || error == EISDIR) return Refused(RegularFileStatus::NotRegular, error);
        return Refused(RegularFileStatus::Failed, error);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return Refused(RegularFileStatus::Failed, error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Refused(RegularFileStatus::NotRegular);
    }
    // Reads and writes of a regular file never block: the flag goes, so that the descriptor behaves as an
    // ordinary one for whoever takes it (libsndfile, say).
    if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    RegularFileOpen r;
    r.fd = fd;
    r.status = RegularFileStatus::Ok;
    r.mode = opened.st_mode;
    r.size = opened.st_size;
    return r;
}

RegularFileRead ReadRegularFile(const std::filesystem::path& path, size_t maxBytes) {
    RegularFileRead r;
    r.maxBytes = maxBytes;
    const RegularFileOpen opened = OpenRegularFile(path, O_RDONLY);
    r.status = opened.status;
    r.error = opened.error;
    r.mode = opened.mode;
    if (!opened.ok()) return r;
    if (opened.size < 0 || uint64_t(opened.size) > maxBytes) {
        ::close(opened.fd);
        r.status = RegularFileStatus::TooLarge;
        return r;
    }
    r.text.reserve(size_t(opened.size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno;
            r.status = RegularFileStatus::Failed;
            break;
        }
        if (n == 0) break;
        // A file that grows while it is read.
        if (r.text.size() + size_t(n) > maxBytes) {
            r.status = RegularFileStatus::TooLarge;
            break;
        }
        r.text.append(buffer, size_t(n));
    }
    ::close(opened.fd);
    if (!r.ok()) {
        r.text.clear();
        r.text.shrink_to_fit();
    }
    return r;
}

std::string RegularFileRead::Reason() const {
    switch (status) {
        case RegularFileStatus::Ok:
            return {};
        case RegularFileStatus::Missing:
            return "no such file";
        case RegularFileStatus::NotRegular:
            return "not a regular file";
        case RegularFileStatus::TooLarge:
            return "larger than " + Size(maxBytes);
        case RegularFileStatus::Failed:
            break;
    }
    return error ? std::strerror(error) : "cannot be read";
}
