/*
 * Numbers images from an atomic counter starting at 1, and reads single pixels back as colours
 * from 0 to 1.
 */
#include "platform/ui/UIDraw.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_nextImageId{1};
}

UIImageData::UIImageData() : id(g_nextImageId++) {}

UIImageData::UIImageData(int w, int h)
    : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0), id(g_nextImageId++) {}

glm::vec4 UIImageData::Pixel(int x, int y) const {
    // Coordinates outside the image read as transparent black.
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.f);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.f;
}
