#include "platform/MediaSaver.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/ErrorWords.h"
#include "platform/Log.h"
#include "platform/TempFiles.h"
#include "platform/UserDirs.h"
#include "platform/web/WebPage.h"

namespace fs = std::filesystem;

namespace {

// Names tried before giving up: "name.wav", "name (2).wav" … "name (9999).wav".
constexpr int kMaxNames = 9999;

#if defined(__EMSCRIPTEN__)
// The browser build's file systems make no hard links and have no renameat2: a name is reserved there by
// an exclusive create.
std::atomic<MediaSaver::Placement> g_placement{MediaSaver::Placement::Placeholder};
#else
std::atomic<MediaSaver::Placement> g_placement{MediaSaver::Placement::Auto};
#endif

std::mutex g_lastMutex;
fs::path g_lastSaved;
// The folders whose temporaries of ended runs have been removed in this run (guarded by g_lastMutex).
std::set<fs::path> g_swept;

// A plain file or folder name: not empty, not "." or "..", no folder separator.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Writes everything, going on after short writes and interruptions; false with errno set.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Moves `temp` to `target` unless `target` exists. 0 when moved, EEXIST when the name is taken, another
// error number when the move failed (temp is then still there).
int Place(const fs::path& temp, const fs::path& target) {
    MediaSaver::Placement how = g_placement.load();
    if (how == MediaSaver::Placement::Auto) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
        const int err = errno;
        // Only a file system without the flag goes on to the next way; EEXIST and real errors return.
        if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP) return err;
        how = MediaSaver::Placement::Link;
    }
    if (how == MediaSaver::Placement::Link) {
        if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return 0;
        }
        const int err = errno;
        // EPERM: the file system makes no hard links (we own the temporary file, so it is not protection).
        if (err != EPERM && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP) return err;
    }
    // File systems without hard links (FAT, some network shares): reserve the name with an exclusive
    // create, then replace the empty placeholder by the complete file.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(target.c_str());
        return err;
    }
    return 0;
}

// The name with " (n)" before its extension; n = 1 gives the name itself.
std::string Numbered(const fs::path& name, int n) {
    if (n == 1) return name.string();
    return name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string();
}

void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

MediaSaveResult Failed(MediaSaveResult result, int err, const std::string& step) {
    result.saved = false;
    result.path.clear();
    result.error = err ? err : EIO;
    const std::string where = result.folder.empty() ? std::string() : " in " + result.folder.string();
    Log::Error("Media saver: " + step + where + ": " + std::strerror(result.error));
    return result;
}

// Removes the temporaries of ended runs from the folder; how many.
int SweepFolder(const fs::path& folder) {
    const int removed =
        TempFiles::RemoveStale(folder, [](std::string_view stem) { return stem.starts_with('.'); });
    if (removed > 0)
        Log::Info("Media saver: removed " + std::to_string(removed) + " temporary file" +
                  (removed == 1 ? "" : "s") + " of an earlier run from " + folder.string());
    return removed;
}

#if defined(__EMSCRIPTEN__)
// In a browser's page the file is the browser's download: the page has no folder the player could open.
MediaSaveResult OfferToBrowser(std::span<const uint8_t> bytes, std::string_view fileName) {
    MediaSaveResult result;
    if (!IsPlainName(fileName) || fileName.front() == '.')
        return Failed(result, EINVAL, "refused the name '" + std::string(fileName) + "'");
    if (const int err = WebPage::OfferFile(bytes, fileName, "audio/wav"); err != 0)
        return Failed(result, err, "the browser did not take '" + std::string(fileName) + "'");
    result.saved = true;
    result.path = std::string(fileName);
    {
        std::lock_guard lock(g_lastMutex);
        g_lastSaved = result.path;
    }
    Log::Info("Media saver: handed " + std::string(fileName) + " to the browser as a download");
    return result;
}
#endif

}  // namespace

std::string MediaSaveResult::Reason(bool russian) const {
    if (saved) return {};
    return ErrorWords(error, russian);
}

std::string MediaSaveResult::FailureMessage(bool russian) const {
    if (saved) return {};
    // A browser's download has no folder.
    if (folder.empty()) {
        if (russian) return "Не удалось передать файл браузеру: " + Reason(true) + ". Ничего не потеряно.";
        return "Could not hand the file to the browser: " + Reason(false) + ". Nothing was lost.";
    }
    const std::string where = MediaSaver::DisplayPath(folder);
    if (russian) return "Не удалось сохранить в " + where + ": " + Reason(true) + ". Ничего не потеряно.";
    return "Could not save to " + where + ": " + Reason(false) + ". Nothing was lost.";
}

namespace MediaSaver {

fs::path AlbumFolder(std::string_view album) {
    return UserDirs::Folder("MUSIC", "Music") / std::string(album);
}

MediaSaveResult SaveAudio(std::span<const uint8_t> bytes, std::string_view album, std::string_view fileName) {
#if defined(__EMSCRIPTEN__)
    if (WebPage::InPage()) return OfferToBrowser(bytes, fileName);
#endif
    MediaSaveResult result;
    result.folder = AlbumFolder(IsPlainName(album) ? album : std::string_view());
    if (!IsPlainName(album) || !IsPlainName(fileName) || fileName.front() == '.')
        return Failed(result, EINVAL,
                      "refused the name '" + std::string(album) + "/" + std::string(fileName) + "'");

    std::error_code ec;
    fs::create_directories(result.folder, ec);
    // A file where a folder should be: create_directories says EEXIST, which reads as a taken name.
    if (ec) return Failed(result, ec.value() == EEXIST ? ENOTDIR : ec.value(), "cannot make the folder");
    if (!fs::is_directory(result.folder, ec)) return Failed(result, ENOTDIR, "cannot make the folder");

    // A run killed while it saved left its temporary file: the first save into a folder removes those.
    bool sweep = false;
    {
        std::lock_guard lock(g_lastMutex);
        sweep = g_swept.insert(result.folder).second;
    }
    if (sweep) SweepFolder(result.folder);

    // Hidden, so that a gallery does not list it while it is written.
    std::string temp = TempFiles::Pattern(result.folder, "." + std::string(fileName));
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Failed(result, errno, "cannot write");
    ::fchmod(fd, 0644);
    int err = 0;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return Failed(result, err, "cannot write '" + std::string(fileName) + "'");
    }

    for (int n = 1; n <= kMaxNames; ++n) {
        const fs::path target = result.folder / Numbered(fs::path(fileName), n);
        err = Place(temp, target);
        if (err == EEXIST) continue;
        if (err != 0) break;
        SyncFolder(result.folder);
        result.saved = true;
        result.path = target;
        {
            std::lock_guard lock(g_lastMutex);
            g_lastSaved = target;
        }
        Log::Info("Media saver: saved " + target.string());
        return result;
    }
    ::unlink(temp.c_str());
    return Failed(result, err, "cannot store '" + std::string(fileName) + "'");
}

int RemoveStaleTemporaries(std::string_view album) {
    if (!IsPlainName(album)) return 0;
    const fs::path folder = AlbumFolder(album);
    {
        std::lock_guard lock(g_lastMutex);
        g_swept.insert(folder);
    }
    return SweepFolder(folder);
}

fs::path LastSavedPath() {
    std::lock_guard lock(g_lastMutex);
    return g_lastSaved;
}

std::string DisplayPath(const fs::path& path) {
    return UserDirs::WithTilde(path);
}

void SetPlacement(Placement placement) {
    g_placement = placement;
}

}  // namespace MediaSaver
