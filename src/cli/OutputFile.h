// Output files of the tool are written under a temporary name in their folder and renamed into place, so
// a file either appears whole or not at all when the tool is interrupted (an interrupted run leaves at
// most hidden ".NAME.tmp-PID" files behind, which the next run in that folder removes). There is no fsync:
// the files are easy to make again, and the tool must stay fast.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Writes the bytes to `path` through a temporary file and a rename. False with a reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string& error);
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);
// The WAV image (SavWav) of a mono clip of the samples at 22050 Hz, written atomically. More samples than
// a WAV file's 32-bit sizes can count are refused before anything is written.
bool WriteWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                        std::string& error);
// The same image of the samples taken in reverse order (the forward original from the reversed copy the
// processing keeps, without a reversed copy of a long buffer).
bool WriteReversedWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                                std::string& error);

// A round is written in two steps, so that a failure leaves the old files whole: every file is first
// staged (written under its temporary name), then all are put in place together. On a failure the staged
// files are discarded and nothing else has changed.
//
// The hidden name a file is written under: ".NAME.tmp-PID" in its folder.
std::filesystem::path TemporaryPath(const std::filesystem::path& path);
// Whether a file name is such a temporary (or ".NAME.tmp-PID.old", an old file moved aside).
bool IsTemporaryName(std::string_view name);
// The Write…Atomically functions, leaving the file under its temporary name.
bool StageFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error);
bool StageFile(const std::filesystem::path& path, const std::string& text, std::string& error);
bool StageWav(const std::filesystem::path& path, std::span<const float> samples, std::string& error);
bool StageReversedWav(const std::filesystem::path& path, std::span<const float> samples, std::string& error);
// Removes the staged files of these paths (those that were made).
void DiscardStagedFiles(std::span<const std::filesystem::path> paths);
// Renames the staged file of each path into place, in order. The files of `alsoRemove` (those of an
// earlier round the new one does not make) are removed just before the last path is placed: a round's
// analysis.json goes last, once nothing of the old round is left beside the new one. False with the
// reason when a rename fails (rare: every byte is written by then): the paths from that one on keep their
// old files, their staged ones are discarded.
bool PlaceStagedFiles(std::span<const std::filesystem::path> paths,
                      std::span<const std::filesystem::path> alsoRemove, std::string& error);

// Flushes standard output; false with the reason when what was printed could not all be written (a full
// disk, a closed pipe).
bool FlushStandardOutput(std::string& error);

// Removes the temporary files that killed runs of the tool left in `dir`: ".NAME.tmp-PID" (and
// ".NAME.tmp-PID.old") whose process PID no longer runs. Those of running processes stay.
void RemoveStaleTemporaries(const std::filesystem::path& dir);

// One output file to write (or remove); false with a reason in `error`.
using FileTask = std::function<bool(std::string& error)>;
// Runs the tasks on a few threads at once (the caller's and up to three workers of the shared job runner)
// and returns when all have finished. Each task must stand alone:
// its own file, nothing shared that it writes. False with the reason of the first failure in the list
// (the other tasks still run to their end).
bool RunFileTasks(std::span<const FileTask> tasks, std::string& error);

}  // namespace cli
