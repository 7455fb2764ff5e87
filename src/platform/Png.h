// The one PNG writer of the game and the tool: screenshots, textures and the round's pictures. Rows are
// filtered "Up" and compressed by libdeflate. Writing the bytes to a file is here too.
// Main thread or any thread: no shared state.
//
// EncodeRows (PngEncode.cpp) needs only libdeflate, so the tool's picture module builds it in as well;
// the rest needs the engine layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

class Texture2D;

namespace Png {

// How one pixel's bytes lie in memory.
enum class Layout {
    Grey,       // 1 byte
    GreyAlpha,  // 2 bytes
    Rgb,        // 3 bytes
    Rgba,       // 4 bytes
    Xrgb32,  // a native-endian 32-bit 0xXXRRGGBB (cairo's RGB24 and ARGB32): written as RGB, top byte ignored
};

// PNG bytes of an image whose top row starts at `top`, each next row `stride` bytes further on (negative
// for rows kept bottom-up). Empty for an image of no pixels, a stride shorter than a row, or when the
// compressor cannot be had.
std::vector<uint8_t> EncodeRows(int width, int height, Layout layout, const uint8_t* top, ptrdiff_t stride);

// PNG bytes of `channels` x 8-bit pixels (1 grey, 3 RGB, 4 RGBA) whose rows run bottom-up, as textures
// keep them (the file's first row is the image's top). Empty when the input does not fit the size.
std::vector<uint8_t> Encode(int width, int height, int channels, std::span<const uint8_t> pixelsBottomUp);
// A texture in its own format (R8 as grey). A texture of width or height 0 gives nothing.
std::vector<uint8_t> Encode(const Texture2D& texture);

// Writes the bytes through a temporary file in the same folder renamed over `path`, so a reader never sees
// half a file. False (with an error line naming the path and the reason) when it could not.
bool WriteReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// Writes the bytes to a new file at `path` and fails (false, no line) if that file exists already; other
// failures give an error line.
bool WriteNew(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace Png
