// Helpers of the fuzz targets: a scratch folder in memory, files written whole, and the check that a
// buffer bound for a WAV file holds only finite values.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz {

// A fresh folder for the run, on /dev/shm when there is one (the preferences store syncs every write).
inline std::filesystem::path ScratchDir(const char* name) {
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/talomir-fuzz-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Every file in the folder but `keep`.
inline void EmptyDir(const std::filesystem::path& dir, const std::string& keep = "") {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().filename() != keep) std::filesystem::remove_all(entry.path(), ec);
}

// A value that is not finite must never reach a WAV file: a crash the fuzzer reports.
inline void CheckFinite(std::span<const float> samples) {
    for (float v : samples)
        if (!std::isfinite(v)) __builtin_trap();
}

}  // namespace fuzz
