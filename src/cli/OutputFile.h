// Output files of the tool are written under a temporary name in their folder and renamed into place, so
// a file either appears whole or not at all when the tool is interrupted (an interrupted run leaves at
// most a hidden ".tmp-" file behind). There is no fsync: the files are easy to make again, and the tool
// must stay fast.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioClip.h"

namespace cli {

// Writes the bytes to `path` through a temporary file and a rename. False with a reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string& error);
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);
// The WAV image (SavWav) of a mono clip of the samples at 22050 Hz, written atomically.
bool WriteWavAtomically(const std::filesystem::path& path, std::span<const float> samples,
                        std::string& error);
// The WAV image of a mono clip at 22050 Hz, written atomically.
bool WriteWavAtomically(const std::filesystem::path& path, const AudioClip& clip, std::string& error);

}  // namespace cli
