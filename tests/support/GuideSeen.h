// The first-run guide marked as seen, for the tests and the soak that play rounds rather than the guide:
// in the store the game in this process is about to read, or in the prefs.json of a folder a game run in
// another process will read (merged into what the file holds).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Prefs.h"

namespace testenv {

inline constexpr const char* kGuideSeenKey = "Guide_Seen";

inline void SeedGuideSeen() {
    Prefs::SetInt(kGuideSeenKey, 1);
}

inline void SeedGuideSeen(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "prefs.json";
    nlohmann::json prefs = nlohmann::json::object();
    if (std::ifstream in(file); in) {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        prefs = nlohmann::json::parse(text, nullptr, false);
        if (!prefs.is_object()) prefs = nlohmann::json::object();
    }
    prefs[kGuideSeenKey] = 1;
    std::ofstream(file) << prefs.dump();
}

}  // namespace testenv
