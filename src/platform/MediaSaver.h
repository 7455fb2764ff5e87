// The media-gallery saver, the desktop way: audio files go into an album folder of the user's music
// folder, $XDG_MUSIC_DIR/<album>/ (the music folder as platform/UserDirs.h finds it, else ~/Music).
//
// A save never overwrites and never leaves half a file:
//   - the folder is made (with its parents) when the first file is saved into it;
//   - the bytes go into a hidden temporary file in the same folder, which is synced and then moved to the
//     file's name in one step that fails when that name exists (rename without replacing; where the file
//     system has no such rename, a hard link, else an exclusively created placeholder that is replaced);
//   - a name that exists already gets " (2)", " (3)" … before its extension, so two saves that race for
//     one name each keep their own file;
//   - a temporary file left by a run that was killed while it saved is removed before the first save of a
//     later run into that folder, or at its start-up (RemoveStaleTemporaries); never one of a running
//     process (platform/TempFiles.h);
//   - on any failure the temporary file is removed and the result says why in words; the caller still
//     holds its data and may try again.
//
// In a browser's page (the browser build, platform/web/WebPage.h) a save is the browser's download of the
// whole file under the same name, and a share where the browser shares files: the result's path is then
// the file's name alone and its folder is empty.
//
// Any thread: saves do not share state, apart from the last saved path (guarded).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct MediaSaveResult {
    bool saved = false;
    // The file stored (empty when nothing was saved).
    std::filesystem::path path;
    // The album folder the file went, or would have gone, into.
    std::filesystem::path folder;
    // The system's error number of a failure (0 when saved).
    int error = 0;

    // The failure in words, in lower case without a full stop ("the disk is full"); empty when saved.
    std::string Reason(bool russian = false) const;
    // The sentence for a panel: "Could not save to ~/Music/Talomir: the disk is full. Nothing was lost."
    std::string FailureMessage(bool russian = false) const;
};

namespace MediaSaver {

// The folder of an album: the music folder / album.
std::filesystem::path AlbumFolder(std::string_view album);

// Stores the bytes as `fileName` (a plain name: no folder part) in the album's folder, under a new name
// when that one is taken. The call has finished storing when it returns.
MediaSaveResult SaveAudio(std::span<const uint8_t> bytes, std::string_view album, std::string_view fileName);

// Removes the temporary files that ended runs left in the album's folder; how many. The game calls it at
// start-up, so that a kill while it saved leaves nothing behind once it runs again.
int RemoveStaleTemporaries(std::string_view album);

// The full path of the file stored last in this run (empty before the first save; a failed save leaves it).
std::filesystem::path LastSavedPath();

// A path as the user reads it: the home folder written as "~" (~/Music/Talomir/S_20240315-020509.wav).
std::string DisplayPath(const std::filesystem::path& path);

// How the temporary file is moved to its name. Auto picks the best the file system offers; tests force
// the fallbacks, which no file system here needs.
enum class Placement { Auto, Link, Placeholder };
void SetPlacement(Placement placement);

}  // namespace MediaSaver
