// Screenshots into the user's pictures folder (the F12 key of the window calls SaveScreenshot).
#include <string>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/UserDirs.h"
#include "platform/web/WebPage.h"

std::string ScreenCapture::PicturesFolder() {
    return UserDirs::Folder("PICTURES", "Pictures").string();
}

std::string ScreenCapture::SaveScreenshot() {
#if defined(__EMSCRIPTEN__)
    // In a browser's page the capture becomes a download; what is returned is the file's name.
    if (WebPage::InPage()) {
        const std::vector<uint8_t> png = Png::Encode(*CaptureAsTexture());
        if (png.empty()) {
            Log::Error("Screenshot not saved: the screen could not be encoded");
            return {};
        }
        const std::string name = "Talomir " + DateTime::FormatLocal("yyyy-MM-dd HH-mm-ss") + ".png";
        if (WebPage::OfferFile(png, name, "image/png") != 0) {
            Log::Error("Screenshot not saved: the browser did not take " + name);
            return {};
        }
        Log::Info("Screenshot handed to the browser: " + name);
        return name;
    }
#endif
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
