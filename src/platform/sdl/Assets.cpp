/*
 * Picks the assets folder once and builds file paths under it. The first call to Folder gathers
 * candidates in order of preference and keeps the first that has a shaders directory; later calls
 * return that same result, even when it is empty.
 */
#include "platform/sdl/Assets.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/Log.h"

namespace Assets {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::vector<std::filesystem::path> candidates;
        // An empty variable counts as unset.
        if (const char* env = std::getenv("TALOMIR_ASSETS_DIR"); env && *env) candidates.emplace_back(env);
        std::filesystem::path exe;
        if (char* base = SDL_GetBasePath()) {
            exe = base;
            // SDL allocates this string and the caller must free it.
            SDL_free(base);
        }
        // An installed game takes its own assets, even on a machine that also holds the source tree.
        if (!exe.empty()) {
#ifdef TALOMIR_INSTALLED_ASSETS
            candidates.push_back(exe / TALOMIR_INSTALLED_ASSETS);
#endif
            candidates.push_back(exe / "assets");
        }
#ifdef TALOMIR_ASSETS_DIR
        candidates.emplace_back(TALOMIR_ASSETS_DIR);
#endif
        if (!exe.empty()) candidates.push_back(exe / ".." / "assets");
        std::error_code ec;
        // With the error code passed in, an unreadable candidate is skipped instead of throwing.
        for (const auto& c : candidates)
            if (std::filesystem::is_directory(c / "shaders", ec)) return c.lexically_normal();
        std::string tried;
        for (const auto& c : candidates) tried += " " + c.string();
        Log::Error("No assets folder with shaders found (tried:" + tried + "); set TALOMIR_ASSETS_DIR");
        return std::filesystem::path();
    }();
    return folder;
}

std::filesystem::path Path(const std::filesystem::path& relative) {
    // With no folder found, this is the relative path itself.
    return Folder() / relative;
}

}  // namespace Assets
