// A PNG encoder for the picture module, made for speed over size: 8-bit RGB, every row filtered by "Up"
// (the picture's gradient and vertical lines make most rows repeat the one above), deflate at level 1,
// and the rows compressed in a few pieces side by side. The pieces join into one zlib stream (each but
// the last ends on a byte boundary with a sync flush; the checksum is combined), so any PNG reader reads
// the file. cairo's own PNG writer, at libpng's default level, takes about ten times as long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace picture {

// Receives the file's bytes in order; returns false to stop.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// `pixels` are rows of `stride` bytes of native-endian 32-bit 0xXXRRGGBB values (cairo's RGB24 and
// ARGB32 layouts; the top byte is ignored). False with a reason in `error`.
bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const PngSink& sink,
               std::string& error);

}  // namespace picture
