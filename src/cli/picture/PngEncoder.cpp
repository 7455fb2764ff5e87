#include "PngEncoder.h"

#include <sched.h>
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

// One row filtered: a filter byte, then RGB. "Up" stores each byte minus the byte above it; the first row
// of the image has nothing above and is stored as it is (filter "None").
void FilterRow(const uint8_t* pixels, int width, int stride, int y, uint8_t* out) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    out[0] = y == 0 ? 0 : 2;
    uint8_t* dst = out + 1;
    if (y == 0) {
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uint8_t(row[x] >> 16);
            dst[1] = uint8_t(row[x] >> 8);
            dst[2] = uint8_t(row[x]);
        }
        return;
    }
    const uint32_t* above = reinterpret_cast<const uint32_t*>(pixels + size_t(y - 1) * size_t(stride));
    for (int x = 0; x < width; ++x, dst += 3) {
        dst[0] = uint8_t((row[x] >> 16) - (above[x] >> 16));
        dst[1] = uint8_t((row[x] >> 8) - (above[x] >> 8));
        dst[2] = uint8_t(row[x] - above[x]);
    }
}

struct Piece {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawSize = 0;
    bool ok = false;
};

// Raw deflate of the rows [first, last), filtered a few rows at a time (no image-sized buffer); a piece
// other than the last ends with a sync flush (an empty stored block, so the next piece starts on a byte
// boundary) instead of the final block.
void DeflatePiece(const uint8_t* pixels, int width, int stride, int first, int last, bool isLast,
                  Piece& piece) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const size_t rowBytes = 1 + 3 * size_t(width);
    constexpr int kRows = 16;
    std::vector<uint8_t> in(rowBytes * kRows);
    std::vector<uint8_t> out(1 << 16);
    // Most of a picture is flat: a tenth of the raw size is room enough for the compressed piece at once.
    piece.deflated.reserve(rowBytes * size_t(last - first) / 10);
    bool ok = true;
    auto run = [&](int flush) {
        int result = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR) {
                ok = false;
                return;
            }
            piece.deflated.insert(piece.deflated.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    for (int y = first; y < last && ok; y += kRows) {
        const int rows = std::min(kRows, last - y);
        for (int r = 0; r < rows; ++r)
            FilterRow(pixels, width, stride, y + r, in.data() + rowBytes * size_t(r));
        const size_t size = rowBytes * size_t(rows);
        piece.adler = adler32(piece.adler, in.data(), uInt(size));
        piece.rawSize += size;
        z.next_in = in.data();
        z.avail_in = uInt(size);
        run(Z_NO_FLUSH);
    }
    if (ok) run(isLast ? Z_FINISH : Z_SYNC_FLUSH);
    piece.ok = ok && z.avail_in == 0;
    deflateEnd(&z);
}

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const PngSink& sink,
               std::string& error) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4 * width) {
        error = "no image to encode";
        return false;
    }
    // Pieces of at least 48 rows, one a processor, eight at most: a 1600 x 500 picture takes a few
    // milliseconds of compression, which these share.
    // The processors this process may run on (a machine's count overstates it under an affinity mask).
    cpu_set_t set;
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0
                               ? std::max(1, CPU_COUNT(&set))
                               : int(std::max(1u, std::thread::hardware_concurrency()));
    const int pieces = std::clamp(std::min(height / 48, processors), 1, 8);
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
