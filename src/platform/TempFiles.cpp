/*
 * Builds names for temporary files that carry the writer's process id, and later deletes those
 * whose writer has gone. RemoveStale splits each name at the infix that Pattern puts in, so the
 * two must change together. The caller's matches decides which stems it may touch.
 */
#include "platform/TempFiles.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".tmp-";
constexpr size_t kRandomChars = 6;

// True when the process id is no process's now. A process of another user answers EPERM: it runs.
bool Ended(long pid) {
    // kill() takes zero and negative ids as process groups, so they must not reach it.
    if (pid <= 0) return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace TempFiles {

std::string Pattern(const fs::path& folder, std::string_view stem) {
    return (folder / (std::string(stem) + std::string(kInfix) + std::to_string(::getpid()) + "-XXXXXX"))
        .string();
}

int RemoveStale(const fs::path& folder, const std::function<bool(std::string_view stem)>& matches) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const long self = long(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The last infix counts, as a stem may hold one itself: "a.tmp-b.tmp-12-abcdef" has the
        // stem "a.tmp-b".
        const size_t at = name.rfind(kInfix);
        if (at == std::string_view::npos || at == 0) continue;
        const std::string_view stem = name.substr(0, at);
        const std::string_view tail = name.substr(at + kInfix.size());
        if (!matches(stem)) continue;
        bool stale = false;
        if (const size_t dash = tail.find('-'); dash != std::string_view::npos) {
            // "<pid>-XXXXXX"
            long pid = 0;
            const auto [end, ec] = std::from_chars(tail.data(), tail.data() + dash, pid);
            // The digits must fill everything before the dash: in "12-abcdef" dash is 2, and 9 - 2
            // - 1 leaves the 6 random characters.
            if (ec != std::errc() || end != tail.data() + dash || tail.size() - dash - 1 != kRandomChars)
                continue;
            stale = pid != self && Ended(pid);
        } else {
            // The older kind: "XXXXXX".
            stale = tail.size() == kRandomChars;
        }
        if (!stale) continue;
        struct stat st {};
        const fs::path path = folder / std::string(name);
        // lstat does not follow links, so a symbolic link is left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace TempFiles
