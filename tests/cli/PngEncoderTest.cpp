// The PNG writer on the picture's pixels (cairo's 32-bit XRGB), on images made to reach a coder's corners:
// rows that repeat, runs longer than a match, pixels that repeat nothing, skewed byte statistics, widths
// past a 32 K window, and the unused top byte of each pixel. Every file's stream is inflated by zlib
// (which checks its Adler-32) and the file decoded by stb_image, which must give back the pixels exactly.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Png.h"

namespace {

// Only the first byte needs the cast: shifted by 24 it could overflow an int, while the others
// fit. The bytes 00 00 06 40 give 1600.
uint32_t BigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> xrgb;  // 0xXXRRGGBB, rows without padding
};

// The image's rows as a reader gives them back: red, green, blue.
std::vector<uint8_t> RgbRows(const Pixels& p) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = p.xrgb[size_t(y) * size_t(p.width) + size_t(x)];
            raw.insert(raw.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
    }
    return raw;
}

std::vector<uint8_t> Encode(const Pixels& p) {
    std::vector<uint8_t> file = Png::EncodeRows(p.width, p.height, Png::Layout::Xrgb32,
                                                reinterpret_cast<const uint8_t*>(p.xrgb.data()), 4 * p.width);
    EXPECT_FALSE(file.empty());
    return file;
}

// The chunks checked (length, CRC), IHDR read, the IDAT data joined and inflated by zlib.
void ExpectDecodes(const std::vector<uint8_t>& file, const Pixels& p) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
    std::vector<uint8_t> idat;
    bool ended = false;
    for (size_t at = 8; at < file.size();) {
        ASSERT_LE(at + 12, file.size());
        const uint32_t length = BigEndian(&file[at]);
        ASSERT_LE(at + 12 + length, file.size());
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        const uLong crc = crc32(crc32(0L, &file[at + 4], 4), data, uInt(length));
        EXPECT_EQ(crc, BigEndian(data + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(BigEndian(data), uint32_t(p.width));
            EXPECT_EQ(BigEndian(data + 4), uint32_t(p.height));
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    // Each row inflates to a filter byte (one of the five) and the row's RGB bytes.
    const size_t rowBytes = 3 * size_t(p.width) + 1;
    std::vector<uint8_t> inflated(rowBytes * size_t(p.height) + 1);
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, idat.data(), uLong(idat.size())), Z_OK);
    ASSERT_EQ(size, rowBytes * size_t(p.height));
    for (int y = 0; y < p.height; ++y) ASSERT_LE(inflated[size_t(y) * rowBytes], 4) << "row " << y;

    const std::vector<uint8_t> expected = RgbRows(p);

    int w = 0, h = 0, channels = 0;
    stbi_uc* read = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 3);
    ASSERT_NE(read, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
    bool same = true;
    for (int y = 0; y < h && same; ++y)
        same = std::memcmp(read + 3 * size_t(y) * size_t(w), &expected[3 * size_t(y) * size_t(w)],
                           3 * size_t(w)) == 0;
    EXPECT_TRUE(same);
    stbi_image_free(read);
}

// Calls colour once per pixel, row by row from the left, so a colour that draws random numbers
// uses them in that order.
Pixels Make(int width, int height, const std::function<uint32_t(int, int)>& colour) {
    Pixels p{width, height, {}};
    p.xrgb.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.xrgb[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
    return p;
}

TEST(PngEncoder, WritesFilesThatDecodeToExactlyTheirPixels) {
    std::mt19937 random(7);
    auto noise = [&random](int, int) { return uint32_t(random()) | 0xFF000000; };
    // Bytes whose counts fall off by half from value to value: the Huffman codes would run deeper than
    // deflate's 15 bits unless they are limited.
    std::geometric_distribution<int> halving(0.5);
    auto skewed = [&](int, int) {
        return 0xFF000000 | uint32_t(std::min(halving(random), 255)) << 16 |
               uint32_t(std::min(halving(random), 255)) << 8 | uint32_t(std::min(halving(random), 255));
    };
    const struct {
        const char* what;
        int width, height;
        std::function<uint32_t(int, int)> colour;
    } cases[] = {
        {"one colour: every row a run of matches", 480, 300, [](int, int) { return 0xFF1D2A5Cu; }},
        {"one pixel", 1, 1, [](int, int) { return 0xFF38E1FFu; }},
        {"a sky in bands of 20 rows", 1600, 500,
         [](int, int y) {
             return 0xFF000000u | uint32_t(11 + y / 20) << 16 | uint32_t(16 + y / 40) << 8 | 38u;
         }},
        {"noise: no pixel repeats, blocks of literals", 211, 197, noise},
        {"skewed bytes", 400, 400, skewed},
        {"a hatching that repeats every six rows", 601, 120,
         [](int x, int y) { return (x + y) % 6 == 0 ? 0xFFCFD8FFu : 0xFF0B1026u; }},
        {"vertical lines: runs from the row above only", 1000, 64,
         [](int x, int) { return x % 7 == 0 ? 0xFFFFD34Du : 0xFF151D3Fu; }},
        {"runs at the edges of a match's length", 86, 90,
         [](int x, int y) { return x < y % 87 ? 0xFFFF4FA3u : 0xFF0B1026u; }},
        {"rows of 24 KB: six rows back lie past a 32 K window", 8192, 13,
         [](int x, int y) { return (x / 50 + y) % 3 == 0 ? 0xFF38E1FFu : 0xFF1D2A5Cu; }},
        {"the unused top byte differs from pixel to pixel", 300, 200,
         [&random](int x, int y) { return uint32_t(random()) << 24 | (x / 40 + y / 30) * 0x010203u; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels p = Make(c.width, c.height, c.colour);
        ExpectDecodes(Encode(p), p);
    }
}

TEST(PngEncoder, CompressesAPictureOfRepeatingRowsToAFractionOfItsSize) {
    const Pixels p = Make(1600, 500, [](int x, int y) {
        return x % 97 == 0 ? 0xFFFFD34Du : 0xFF000000u | uint32_t(11 + y / 20) << 16 | 0x1026u;
    });
    const std::vector<uint8_t> file = Encode(p);
    // The raw pixels take 2,400,000 bytes, so the file must stay under 24,000.
    EXPECT_LT(file.size(), 3 * size_t(p.width) * size_t(p.height) / 100);
    ExpectDecodes(file, p);
}

TEST(PngEncoder, RefusesAnImageThatIsNotThere) {
    const uint32_t pixel = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&pixel);
    EXPECT_TRUE(Png::EncodeRows(10, 10, Png::Layout::Xrgb32, nullptr, 40).empty());
    EXPECT_TRUE(Png::EncodeRows(1, 1, Png::Layout::Xrgb32, bytes, 2).empty());
    EXPECT_TRUE(Png::EncodeRows(0, 1, Png::Layout::Xrgb32, bytes, 4).empty());
}

}  // namespace
