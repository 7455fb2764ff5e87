// A PNG encoder for the picture module, made for speed: 8-bit RGB rows, unfiltered, coded by the
// picture's own deflate coder (Deflate.h), which finds what repeats in such a picture several times faster
// than zlib's fastest level. The rows are compressed in a few pieces side by side that join into one zlib
// stream (each but the last ends on a byte boundary; the checksum is combined), so any PNG reader reads
// the file. cairo's own PNG writer, at libpng's default level, takes about twenty times as long.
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
