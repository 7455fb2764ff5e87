#include "PngEncoder.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Deflate.h"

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

struct Piece {
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;
    size_t rawSize = 0;
};

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const PngSink& sink,
               std::string& error) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4 * width) {
        error = "no image to encode";
        return false;
    }
    // Pieces of at least 48 rows, one a processor, eight at most: a 1600 x 500 picture takes a few
    // milliseconds of compression, which these share. Each piece's matches reach into the rows of the
    // piece before it, which the stream holds by then.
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
                Piece& piece = parts[size_t(p)];
                // Most of a picture repeats: a twelfth of the raw size is room enough at once.
                piece.deflated.reserve((3 * size_t(width) + 1) * size_t(last - first) / 12);
                DeflateRows(pixels, width, stride, first, last, p == pieces - 1, piece.deflated);
                piece.adler = AdlerOfRows(pixels, width, stride, first, last);
                piece.rawSize = (3 * size_t(width) + 1) * size_t(last - first);
            };
            if (p + 1 < pieces)
                helpers.emplace_back(job);
            else
                job();
        }
        for (std::thread& t : helpers) t.join();
    }
    uLong adler = 1;
    for (const Piece& part : parts) adler = adler32_combine(adler, part.adler, z_off_t(part.rawSize));

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header, uint32_t(height));
    // 8 bits a channel, colour type 2 (RGB), deflate, adaptive filtering (every row of type 0, none), no
    // interlace.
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
