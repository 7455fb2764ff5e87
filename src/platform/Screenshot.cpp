// Screenshots into the user's pictures folder (the F12 key of the window calls SaveScreenshot).
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/Log.h"
#include "platform/Png.h"
#include "platform/Renderer.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG_PICTURES_DIR from the user-dirs file ("$HOME/Pictures" or an absolute path), or empty.
std::string FromUserDirsFile(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}

}  // namespace

std::string ScreenCapture::PicturesFolder() {
    std::string dir = Env("XDG_PICTURES_DIR");
    if (!dir.empty()) return dir;
    const std::string home = Env("HOME");
    dir = FromUserDirsFile(home);
    if (!dir.empty()) return dir;
    return (home.empty() ? std::string(".") : home) + "/Pictures";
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    const std::string base = std::string("Talomir ") + stamp;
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
