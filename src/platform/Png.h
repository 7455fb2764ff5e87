// PNG encoding of pixel buffers and textures (stb_image_write), and writing the bytes to a file.
// Main thread or any thread: no shared state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

class Texture2D;

namespace Png {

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
