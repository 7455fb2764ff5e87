#include "platform/sdl/Assets.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/Log.h"

namespace Assets {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::vector<std::filesystem::path> candidates;
        if (const char* env = std::getenv("TALOMIR_ASSETS_DIR"); env && *env) candidates.emplace_back(env);
#ifdef TALOMIR_ASSETS_DIR
        candidates.emplace_back(TALOMIR_ASSETS_DIR);
#endif
        if (char* base = SDL_GetBasePath()) {
            std::filesystem::path exe(base);
            SDL_free(base);
            candidates.push_back(exe / "assets");
            candidates.push_back(exe / ".." / "assets");
            candidates.push_back(exe / ".." / "share" / "talomir" / "assets");
        }
        std::error_code ec;
        for (const auto& c : candidates)
            if (std::filesystem::is_directory(c / "shaders", ec)) return c;
        std::string tried;
        for (const auto& c : candidates) tried += " " + c.string();
        Log::Error("No assets folder with shaders found (tried:" + tried + "); set TALOMIR_ASSETS_DIR");
        return std::filesystem::path();
    }();
    return folder;
}

std::filesystem::path Path(const std::filesystem::path& relative) {
    return Folder() / relative;
}

}  // namespace Assets
