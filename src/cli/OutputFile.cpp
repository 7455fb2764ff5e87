#include "cli/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/JobRunner.h"
#include "storage/SavWav.h"

namespace cli {

namespace {

// Writes the file through a temporary name: `produce` is called with a function that appends bytes. The
// file is renamed into place unless `keepTemporary` (a staged file, which PlaceStagedFiles puts there).
template <typename Produce>
bool WriteThroughTemporary(const std::filesystem::path& path, std::string& error, Produce produce,
                           bool keepTemporary = false) {
    const std::filesystem::path temp = TemporaryPath(path);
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
    if (failure == 0 && !keepTemporary && std::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
    if (failure == 0) return true;
    error = "cannot write " + path.string() + ": " + std::strerror(failure);
    ::unlink(temp.c_str());
    return false;
}

// The WAV image, header first, each value converted once straight into a buffer of this thread that
// the cache holds, and written from there: a buffer of the file's size would be fresh memory to fault in
// (as large as the file: 160 MB for an hour's original.wav) and cold again by the time it is written.
// The pieces (256 KiB) are large enough for the page cache to take them in large folios; a slice's file
// is one write. `convert(values, from, out)` converts `values` values from value `from` into `out`, 2
// bytes each.
template <typename Convert>
bool WriteWav(const std::filesystem::path& path, size_t values, int channels, Convert convert,
              std::string& error, bool keepTemporary = false) {
    // The RIFF size counts the 36 header bytes after it and the data, in 32 bits.
    constexpr size_t kMostValues = (size_t(UINT32_MAX) - 36) / 2;
    if (values > kMostValues) {
        error = "cannot write " + path.string() + ": " + std::to_string(values) +
                " samples are more than a WAV file holds";
        return false;
    }
    constexpr size_t kPieceBytes = 256u << 10;
    thread_local std::unique_ptr<uint8_t[]> piece;
    try {
        // Not zeroed first: every byte written is set below.
        if (!piece) piece = std::make_unique_for_overwrite<uint8_t[]>(kPieceBytes);
    } catch (const std::bad_alloc&) {
        error = "cannot write " + path.string() + ": not enough memory";
        return false;
    }
    const std::vector<uint8_t> header = SavWav::Header(channels, 22050, uint32_t(values * 2));
    return WriteThroughTemporary(
        path, error,
        [&](auto append) {
            std::memcpy(piece.get(), header.data(), header.size());
            size_t used = header.size(), done = 0;
            while (done < values) {
                const size_t count = std::min(values - done, (kPieceBytes - used) / 2);
                convert(count, done, piece.get() + used);
                done += count;
                used += 2 * count;
                if (used + 2 > kPieceBytes) {
                    append(piece.get(), used);
                    used = 0;
                }
            }
            if (used > 0) append(piece.get(), used);
        },
        keepTemporary);
}

auto Forward(std::span<const float> samples) {
    return [samples](size_t count, size_t from, uint8_t* out) {
        SavWav::ConvertValues(samples.subspan(from, count), out);
    };
}

// The values from the last to the first, reversed a small block at a time (in the cache) and converted.
auto Backward(std::span<const float> samples) {
    return [samples](size_t count, size_t from, uint8_t* out) {
        constexpr size_t kBlock = 4096;
        float block[kBlock];
        const auto end = samples.end() - ptrdiff_t(from);
        for (size_t at = 0; at < count; at += kBlock) {
            const size_t n = std::min(kBlock, count - at);
            std::reverse_copy(end - ptrdiff_t(at + n), end - ptrdiff_t(at), block);
            SavWav::ConvertValues(std::span<const float>(block, n), out + 2 * at);
        }
    };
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
    return WriteWav(path, samples.size(), 1, Forward(samples), error);
}

bool WriteReversedWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                                std::string& error) {
    return WriteWav(path, samples.size(), 1, Backward(samples), error);
}

std::filesystem::path TemporaryPath(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()));
}

bool StageFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error) {
    return WriteThroughTemporary(
        path, error, [&](auto append) { append(bytes.data(), bytes.size()); }, /*keepTemporary=*/true);
}

bool StageFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return StageFile(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool StageWav(const std::filesystem::path& path, std::span<const float> samples, std::string& error) {
    return WriteWav(path, samples.size(), 1, Forward(samples), error, /*keepTemporary=*/true);
}

bool StageReversedWav(const std::filesystem::path& path, std::span<const float> samples, std::string& error) {
    return WriteWav(path, samples.size(), 1, Backward(samples), error, /*keepTemporary=*/true);
}

void DiscardStagedFiles(std::span<const std::filesystem::path> paths) {
    for (const std::filesystem::path& path : paths) ::unlink(TemporaryPath(path).c_str());
}

bool PlaceStagedFiles(std::span<const std::filesystem::path> paths,
                      std::span<const std::filesystem::path> alsoRemove, std::string& error) {
    auto remove = [](std::filesystem::path path) -> FileTask {
        return [path = std::move(path)](std::string&) {
            ::unlink(path.c_str());
            return true;
        };
    };
    std::string ignored;
    std::vector<FileTask> asides;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::filesystem::path& path = paths[i];
        if (i + 1 == paths.size()) {
            std::vector<FileTask> removals;
            for (const std::filesystem::path& stale : alsoRemove) removals.push_back(remove(stale));
            RunFileTasks(removals, ignored);
        }
        // The new file and the old one trade names in one step; the old one, now under the temporary
        // name, is removed at the end. A rename that replaced the old file would make ext4 write the new
        // one to the disk at once; the exchange does not. Removing a long file takes a while (its cached
        // pages are freed), so those removals run together at the end, on a few threads.
        const std::filesystem::path temp = TemporaryPath(path);
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            asides.push_back(remove(temp));
            continue;
        }
        // No old file (ENOENT), or a file system without exchanges: the old file, if any, goes aside
        // under a hidden name first.
        const std::filesystem::path aside = temp.string() + ".old";
        const bool movedAside = errno != ENOENT && std::rename(path.c_str(), aside.c_str()) == 0;
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            if (movedAside) std::rename(aside.c_str(), path.c_str());
            DiscardStagedFiles(paths.subspan(i));
            RunFileTasks(asides, ignored);
            return false;
        }
        if (movedAside) asides.push_back(remove(aside));
    }
    RunFileTasks(asides, ignored);
    return true;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 || name[0] != '.') return false;
    const std::string_view infix = ".tmp-";
    const size_t at = name.rfind(infix);
    if (at == std::string_view::npos || at < 2) return false;
    std::string_view digits = name.substr(at + infix.size());
    if (digits.ends_with(".old")) digits.remove_suffix(4);
    return !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == digits.npos;
}

bool FlushStandardOutput(std::string& error) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error = std::string("cannot write the standard output: ") + std::strerror(errno ? errno : EIO);
    return false;
}

void RemoveStaleTemporaries(const std::filesystem::path& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        std::string_view digits = name.substr(name.rfind(".tmp-") + 5);
        if (digits.ends_with(".old")) digits.remove_suffix(4);
        const pid_t pid = pid_t(std::stol(std::string(digits)));
        if (pid <= 0 || pid == ::getpid()) continue;
        // ESRCH: no such process. A process of another user (EPERM) still runs.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(listing), std::string(name).c_str(), 0);
    }
    ::closedir(listing);
}

bool RunFileTasks(std::span<const FileTask> tasks, std::string& error) {
    // Writing (or removing) a long phrase's files is mostly the kernel copying into (or freeing) the page
    // cache, which runs side by side for different files. Four threads take most of that gain; more only
    // wait for the folder's lock.
    constexpr unsigned kMostThreads = 4;
    // Each task writes only its own slot. This thread works too (a parallel loop of the shared runner).
    std::vector<std::string> errors(tasks.size());
    std::vector<char> failed(tasks.size(), 0);
    JobRunner::Shared().ParallelFor(tasks.size(), kMostThreads,
                                    [&](size_t i) { failed[i] = !tasks[i](errors[i]); });
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (failed[i]) {
            error = errors[i];
            return false;
        }
    }
    return true;
}

}  // namespace cli
