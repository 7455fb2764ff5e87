#include "platform/Png.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Log.h"
#include "platform/Renderer.h"

namespace Png {

namespace {
// The flush hands buffered bytes to the system here, so a full disk counts as a failed write.
bool WriteAll(std::FILE* file, std::span<const uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}
}  // namespace

std::vector<uint8_t> Encode(int width, int height, int channels, std::span<const uint8_t> pixelsBottomUp) {
    static const Layout kLayouts[] = {Layout::Grey, Layout::GreyAlpha, Layout::Rgb, Layout::Rgba};
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) return {};
    const size_t stride = size_t(width) * size_t(channels);
    if (pixelsBottomUp.size() / stride < size_t(height)) return {};
    // The last row in memory is the top of the picture: a negative stride walks it first.
    const uint8_t* top = pixelsBottomUp.data() + stride * size_t(height - 1);
    return EncodeRows(width, height, kLayouts[channels - 1], top, -ptrdiff_t(stride));
}

std::vector<uint8_t> Encode(const Texture2D& texture) {
    return Encode(texture.width(), texture.height(), BytesPerPixel(texture.format()), texture.data());
}

bool WriteReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::path temp = path;
    static std::atomic<unsigned> counter{0};
    // The process id separates running programs, the counter separates calls within one, so two
    // writers never share a temporary file.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        Log::Error("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(file, bytes);
    // Saved before fclose, which may overwrite errno.
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        std::remove(temp.c_str());
        Log::Error("Cannot write " + path.string() + ": " + std::strerror(written ? errno : error));
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        Log::Error("Cannot write " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool WriteNew(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // "x": create only, fail when the file exists (no race between the check and the write).
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) {
        if (errno != EEXIST) Log::Error("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(file, bytes);
    if (std::fclose(file) != 0 || !written) {
        Log::Error("Cannot write " + path.string() + ": " + std::strerror(errno));
        // This call created the file, so removing the partial one loses no earlier data.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace Png
