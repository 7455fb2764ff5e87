// A test signal whose every sample names its own index exactly (index / 2^17, exact in a float for the
// first 2^17 samples), so a copy can be checked bit for bit and its place in the stream read off it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace signal_test {

inline float Encode(uint64_t index) {
    return float(double(index) / 131072.0);
}
inline uint64_t Decode(float value) {
    return uint64_t(double(value) * 131072.0 + 0.5);
}

inline std::vector<float> Counting(size_t n, uint64_t first = 0) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = Encode(first + i);
    return s;
}

// Raw float32 little-endian, as SDL's disk driver reads and writes.
inline void WriteRaw(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
}
inline std::vector<float> ReadRaw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Checks that `copy` (a whole looping capture) holds, just before `position`, the `count` newest samples
// of the counting stream and that the newest is sample `total - 1` of the stream. Returns an empty text
// when it does, else what differs.
inline std::string CheckLoop(const std::vector<float>& copy, size_t position, size_t count, uint64_t total) {
    const size_t n = copy.size();
    for (size_t j = 1; j <= count; ++j) {
        size_t idx = (position + n - j % n) % n;
        float want = Encode(total - j);
        if (copy[idx] != want)
            return "at index " + std::to_string(idx) + " (" + std::to_string(j) +
                   " before the position): got " + std::to_string(Decode(copy[idx])) + ", want " +
                   std::to_string(total - j);
    }
    return {};
}

}  // namespace signal_test
