// Compares two PNG pictures pixel by pixel (screenshots of two builds, bench/README.md): the largest
// difference of a channel, how many pixels differ at all and by more than a tolerance, and where the
// differing pixels lie. Exit status 0 when no channel differs by more than the tolerance, 1 when one does,
// 2 when the pictures cannot be read or are of different sizes.
// Usage: bench_png_diff A.png B.png [tolerance, 0..255, default 0]
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

bool Load(const char* path, Picture& picture) {
    int channels = 0;
    picture.pixels.reset(stbi_load(path, &picture.width, &picture.height, &channels, 4));
    if (!picture.pixels) std::fprintf(stderr, "%s: %s\n", path, stbi_failure_reason());
    return picture.pixels != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s A.png B.png [tolerance]\n", argv[0]);
        return 2;
    }
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 0;
    Picture a, b;
    if (!Load(argv[1], a) || !Load(argv[2], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::printf("sizes differ: %d x %d against %d x %d\n", a.width, a.height, b.width, b.height);
        return 2;
    }
    int worst = 0;
    long differing = 0, over = 0;
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            int d = 0;
            for (int c = 0; c < 4; ++c)
                d = std::max(d, std::abs(int(a.pixels.get()[at + c]) - int(b.pixels.get()[at + c])));
            if (d == 0) continue;
            ++differing;
            if (d > tolerance) ++over;
            worst = std::max(worst, d);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    std::printf("%d x %d: largest difference %d / 255, %ld pixels differ, %ld by more than %d", a.width,
                a.height, worst, differing, over, tolerance);
    if (differing > 0) std::printf(", within x %d..%d, y %d..%d (top row 0)", x0, x1, y0, y1);
    std::printf("\n");
    return over > 0 ? 1 : 0;
}
