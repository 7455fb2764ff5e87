// Screenshots into the user's pictures folder (the F12 key of the window calls SaveScreenshot).
#include <string>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/UserDirs.h"

std::string ScreenCapture::PicturesFolder() {
    return UserDirs::Folder("PICTURES", "Pictures").string();
}

std::string ScreenCapture::SaveScreenshot() {
    const std::filesystem::path folder = PicturesFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("Screenshot not saved: cannot make " + folder.string() + ": " + ec.message());
        return {};
    }
    auto texture = CaptureAsTexture();
    const std::vector<uint8_t> png = Png::Encode(*texture);
    if (png.empty()) {
        Log::Error("Screenshot not saved: the screen could not be encoded");
        return {};
    }
    const std::string base = "Talomir " + DateTime::FormatLocal("yyyy-MM-dd HH-mm-ss");
    for (int n = 1; n < 10000; ++n) {
        const std::filesystem::path path =
            folder / (base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".png");
        if (std::filesystem::exists(path, ec)) continue;
        if (Png::WriteNew(path, png)) {
            Log::Info("Screenshot saved: " + path.string());
            return path.string();
        }
        if (std::filesystem::exists(path, ec)) continue;  // taken between the check and the write
        return {};                                        // WriteNew logged why
    }
    Log::Error("Screenshot not saved: no free name in " + folder.string());
    return {};
}
