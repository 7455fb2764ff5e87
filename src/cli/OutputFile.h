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

// Removes the temporary files that killed runs of the tool left in `dir`: ".NAME.tmp-PID" (and
// ".NAME.tmp-PID.old") whose process PID no longer runs. Those of running processes stay.
void RemoveStaleTemporaries(const std::filesystem::path& dir);

// One output file to write (or remove); false with a reason in `error`.
using FileTask = std::function<bool(std::string& error)>;
// Runs the tasks on a few threads at once and returns when all have finished. Each task must stand alone:
// its own file, nothing shared that it writes. False with the reason of the first failure in the list
// (the other tasks still run to their end).
bool RunFileTasks(std::span<const FileTask> tasks, std::string& error);

}  // namespace cli
