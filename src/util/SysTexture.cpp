/*
 * Encodes a texture as PNG in memory and then writes it to the given path; an empty encoding is
 * logged as an error and nothing is written.
 */
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "util/Sys.h"

void Sys::SaveTextureAsPNG(const Texture2D& texture, const std::string& fullPath) {
    const std::vector<uint8_t> png = Png::Encode(texture);
    if (png.empty()) {
        Log::Error("SaveTextureAsPNG: cannot encode a texture of " + std::to_string(texture.width()) + "x" +
                   std::to_string(texture.height()) + " for " + fullPath);
        return;
    }
    if (!Png::WriteReplacing(fullPath, png)) return;
    // The division drops the remainder: 1500 bytes are reported as 1Kb.
    Log::Info(std::to_string(png.size() / 1024) + "Kb was saved as: " + fullPath);
}
