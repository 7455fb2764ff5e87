#include "PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace picture {
namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
bool WriteChunk(const PngSink& sink, const char type[4], const uint8_t* data, size_t size) {
    std::vector<uint8_t> head;
    PutBigEndian(head, uint32_t(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0) crc = crc32(crc, data, uInt(size));
    std::vector<uint8_t> tail;
    PutBigEndian(tail, uint32_t(crc));
    return sink(head.data(), head.size()) && (size == 0 || sink(data, size)) &&
           sink(tail.data(), tail.size());
}

// The filtered rows [first, last): a filter byte, then RGB. "Up" stores each byte minus the byte above it;
// the first row of the image has nothing above and is stored as it is (filter "None").
void FilterRows(const uint8_t* pixels, int width, int stride, int first, int last,
                std::vector<uint8_t>& out) {
    const size_t rowBytes = 1 + 3 * size_t(width);
    out.resize(rowBytes * size_t(last - first));
    std::vector<uint8_t> above(3 * size_t(width)), current(3 * size_t(width));
    auto unpack = [&](int y, std::vector<uint8_t>& rgb) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t v = row[x];
            rgb[3 * size_t(x)] = uint8_t(v >> 16);
            rgb[3 * size_t(x) + 1] = uint8_t(v >> 8);
            rgb[3 * size_t(x) + 2] = uint8_t(v);
        }
    };
    if (first > 0) unpack(first - 1, above);
    for (int y = first; y < last; ++y) {
        unpack(y, current);
        uint8_t* dst = out.data() + rowBytes * size_t(y - first);
        if (y == 0) {
            dst[0] = 0;
            std::memcpy(dst + 1, current.data(), current.size());
        } else {
            dst[0] = 2;
            for (size_t i = 0; i < current.size(); ++i) dst[1 + i] = uint8_t(current[i] - above[i]);
        }
        std::swap(above, current);
    }
}

struct Piece {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawSize = 0;
    bool ok = false;
};

// Raw deflate of one piece of the filtered rows; a piece other than the last ends with a sync flush (an
// empty stored block, so the next piece starts on a byte boundary) instead of the final block.
void DeflatePiece(const uint8_t* pixels, int width, int stride, int first, int last, bool isLast,
                  Piece& piece) {
    std::vector<uint8_t> raw;
    FilterRows(pixels, width, stride, first, last, raw);
    piece.rawSize = raw.size();
    piece.adler = adler32(1L, raw.data(), uInt(raw.size()));
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    piece.deflated.resize(deflateBound(&z, uLong(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    z.next_out = piece.deflated.data();
    z.avail_out = uInt(piece.deflated.size());
    const int result = deflate(&z, isLast ? Z_FINISH : Z_SYNC_FLUSH);
    piece.ok = isLast ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    piece.deflated.resize(piece.deflated.size() - z.avail_out);
    deflateEnd(&z);
}

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const PngSink& sink,
               std::string& error) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4 * width) {
        error = "no image to encode";
        return false;
    }
    // Four pieces take most of the gain on a 1600 x 500 picture; small pictures need no threads.
    const int pieces = std::clamp(height / 64, 1, 4);
    std::vector<Piece> parts(static_cast<size_t>(pieces));
    {
        std::vector<std::thread> helpers;
        for (int p = 0; p < pieces; ++p) {
            const int first = height * p / pieces, last = height * (p + 1) / pieces;
            auto job = [=, &parts] {
                DeflatePiece(pixels, width, stride, first, last, p == pieces - 1, parts[size_t(p)]);
            };
            if (p + 1 < pieces)
                helpers.emplace_back(job);
            else
                job();
        }
        for (std::thread& t : helpers) t.join();
    }
    uLong adler = 1;
    for (const Piece& part : parts) {
        if (!part.ok) {
            error = "the picture could not be compressed";
            return false;
        }
        adler = adler32_combine(adler, part.adler, z_off_t(part.rawSize));
    }

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header, uint32_t(height));
    // 8 bits a channel, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    // The zlib stream: a header for a 32 K window at the fastest level, the pieces, the checksum.
    std::vector<uint8_t> zlibHead = {0x78, 0x01};
    std::vector<uint8_t> zlibTail;
    PutBigEndian(zlibTail, uint32_t(adler));
    std::vector<uint8_t> data = std::move(zlibHead);
    size_t total = data.size() + zlibTail.size();
    for (const Piece& part : parts) total += part.deflated.size();
    data.reserve(total);
    for (const Piece& part : parts) data.insert(data.end(), part.deflated.begin(), part.deflated.end());
    data.insert(data.end(), zlibTail.begin(), zlibTail.end());

    const bool written =
        sink(kSignature, sizeof kSignature) && WriteChunk(sink, "IHDR", header.data(), header.size()) &&
        WriteChunk(sink, "IDAT", data.data(), data.size()) && WriteChunk(sink, "IEND", nullptr, 0);
    if (!written) {
        error = "the picture could not be written";
        return false;
    }
    return true;
}

}  // namespace picture
