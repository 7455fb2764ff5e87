#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Png.h"

namespace Png {

namespace {

// libdeflate's level 3: on the picture of a 60-s phrase (1600 x 500) as fast as levels 2 and 4 and faster
// than level 1, whose other match finder does worse on these rows (bench/README.md).
constexpr int kLevel = 3;

void PutBigEndian(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

// Appends one chunk: length, type, data, then the CRC of type and data.
void AppendChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + 12 + size);
    PutBigEndian(&out[at], uint32_t(size));
    std::memcpy(&out[at + 4], type, 4);
    if (size > 0) std::memcpy(&out[at + 8], data, size);
    PutBigEndian(&out[at + 8 + size], libdeflate_crc32(0, &out[at + 4], 4 + size));
}

// One row's pixels as the file's bytes (RGB for Xrgb32).
void ReadRow(const uint8_t* row, int width, Layout layout, uint8_t* out) {
    switch (layout) {
        case Layout::Grey:
            std::memcpy(out, row, size_t(width));
            break;
        case Layout::GreyAlpha:
        case Layout::Rgb:
        case Layout::Rgba:
            std::memcpy(out, row,
                        size_t(layout == Layout::GreyAlpha ? 2
                               : layout == Layout::Rgb     ? 3
                                                           : 4) *
                            size_t(width));
            break;
        case Layout::Xrgb32:
            for (int x = 0; x < width; ++x) {
                uint32_t v;
                std::memcpy(&v, row + 4 * size_t(x), 4);
                out[3 * x] = uint8_t(v >> 16);
                out[3 * x + 1] = uint8_t(v >> 8);
                out[3 * x + 2] = uint8_t(v);
            }
            break;
    }
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<uint8_t> EncodeRows(int width, int height, Layout layout, const uint8_t* top, ptrdiff_t stride) {
    static const uint8_t kColourType[] = {0, 4, 2, 6, 2};  // grey, grey and alpha, RGB, RGBA, RGB
    static const size_t kInBytes[] = {1, 2, 3, 4, 4};
    static const size_t kOutBytes[] = {1, 2, 3, 4, 3};
    const auto kind = size_t(layout);
    if (!top || width <= 0 || height <= 0 || size_t(std::abs(stride)) < kInBytes[kind] * size_t(width))
        return {};
    const size_t rowBytes = kOutBytes[kind] * size_t(width);
    if (rowBytes + 1 > SIZE_MAX / size_t(height)) return {};

    // Every row filtered "Up" (its difference from the row above; the first row's "above" is zeros): the
    // picture's sky, columns and lines, and most of a screen, repeat the row above.
    std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (int y = 0; y < height; ++y) {
        ReadRow(top + ptrdiff_t(y) * stride, width, layout, current.data());
        uint8_t* out = &raw[size_t(y) * (rowBytes + 1)];
        out[0] = 2;
        for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = uint8_t(current[i] - previous[i]);
        previous.swap(current);
    }

    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(kLevel));
    if (!compressor) return {};
    std::vector<uint8_t> idat(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    const size_t packed =
        libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), idat.data(), idat.size());
    if (packed == 0) return {};

    uint8_t header[13];
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header + 4, uint32_t(height));
    // 8 bits a channel, the colour type, deflate, adaptive filtering, no interlace.
    header[8] = 8;
    header[9] = kColourType[kind];
    header[10] = header[11] = header[12] = 0;

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> file(kSignature, kSignature + 8);
    file.reserve(8 + 3 * 12 + sizeof header + packed);
    AppendChunk(file, "IHDR", header, sizeof header);
    // A chunk holds at most 2^31 - 1 bytes; a larger stream goes on in more IDAT chunks.
    constexpr size_t kLargestChunk = size_t(1) << 30;
    for (size_t at = 0; at < packed; at += kLargestChunk)
        AppendChunk(file, "IDAT", idat.data() + at, std::min(kLargestChunk, packed - at));
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

}  // namespace Png
