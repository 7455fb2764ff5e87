// A deflate coder made for the picture's rows, where nearly every pixel repeats one close by: the pixel
// above (the sky, the waveform's columns, the slice lines), the one before it (the sky's first rows, the
// flat edges of boxes) or the one six rows above (the hatching of the pauses). It compares whole pixels
// with just those, and codes each run of some thousands of literals and matches with Huffman codes made
// for them: for the picture of a 60-s phrase about twice as fast as zlib's fastest level, in files about
// one and a half times as large. Any inflater reads the output.
//
// The bytes coded are those of a PNG's rows of 8-bit RGB without filtering (filter type 0): a 0, then
// red, green and blue of each pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

// Appends the deflate blocks of rows [first, last) to `out`. `pixels` are rows of `stride` bytes of
// native-endian 32-bit 0xXXRRGGBB values (the top byte is ignored). Matches reach into the rows above
// `first`: the stream must already hold them (earlier pieces), and 32 KB of them at most are used. A
// `final` piece ends the stream (padded to a byte); any other ends with an empty stored block on a byte
// boundary, so that the next piece's bytes can follow it directly.
void DeflateRows(const uint8_t* pixels, int width, int stride, int first, int last, bool final,
                 std::vector<uint8_t>& out);

// The Adler-32 checksum of the same rows' bytes.
uint32_t AdlerOfRows(const uint8_t* pixels, int width, int stride, int first, int last);

}  // namespace picture
