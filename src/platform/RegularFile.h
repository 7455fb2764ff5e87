// Opening and reading the small files the game and the tool take from the user's folders (settings,
// the user-dirs file, the donation settings, a CA bundle, the events file, audio files), so that none of
// them can stop the program:
//   - only a regular file is opened: a FIFO in the file's place would make open() wait for the other end
//     (forever, on the main thread or before the first frame), and a device (a link to /dev/zero, say)
//     would give bytes without end;
//   - the type is checked before the open and again on the opened descriptor (the name may have been
//     swapped in between); the open itself never blocks (O_NONBLOCK, dropped again once the descriptor is
//     known to be a regular file, since reads and writes of those never block anyway);
//   - a read is bounded: a file over the caller's largest size is refused before it is read, and one that
//     grows past it while being read is refused too, so memory stays bounded.
//
// Any thread; no state.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

enum class RegularFileStatus {
    Ok,
    // No such file (or a path through something that is no folder).
    Missing,
    // A folder, FIFO, socket or device.
    NotRegular,
    // Larger than the caller's bound.
    TooLarge,
    // The system refused (`error` holds its error number): no permission, an I/O error, ...
    Failed,
};

struct RegularFileOpen {
    // The open descriptor (close-on-exec) when `status` is Ok, else -1. The caller closes it.
    int fd = -1;
    RegularFileStatus status = RegularFileStatus::Failed;
    int error = 0;
    // Of the opened file (fstat), when Ok.
    mode_t mode = 0;
    off_t size = 0;

    bool ok() const { return status == RegularFileStatus::Ok; }
};

struct RegularFileRead {
    RegularFileStatus status = RegularFileStatus::Failed;
    // The whole file when Ok; empty otherwise.
    std::string text;
    int error = 0;
    mode_t mode = 0;

    bool ok() const { return status == RegularFileStatus::Ok; }
    // Why the file was not read, in a few lower-case words for a log line ("not a regular file", "larger
    // than 64 KiB", the system's text); empty when Ok.
    std::string Reason() const;
    // The bound the read was given (for Reason).
    size_t maxBytes = 0;
};

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY | O_CREAT | O_APPEND ...; O_NONBLOCK, O_NOCTTY and
// O_CLOEXEC are added) and `mode` for a file it creates, when it is (or becomes) a regular file.
RegularFileOpen OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0600);

// The whole text of `path` when it is a regular file of at most `maxBytes` bytes.
RegularFileRead ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);
