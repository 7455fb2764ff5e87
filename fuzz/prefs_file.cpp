// Preferences files of any content through the store and the start-up step that reads them: the game
// must start with values the settings screen could have set.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace {
std::filesystem::path g_dir;

bool IsHex32(const std::string& id) {
    if (id.size() != 32) return false;
    for (char ch : id)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    g_dir = fuzz::ScratchDir("prefs");
    setenv("TALOMIR_PREFS_DIR", g_dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EmptyDir(g_dir);
    fuzz::WriteFile(g_dir / "prefs.json", data, size);
    Prefs::Reset();
    // Steps 2 and 4 of the start-up, then the store.
    Globals::systemCounter = 1;
    Settings::SetStartupValues();
    Globals::LoadOrSeedStore();
    const bool valid = Settings::micDevice >= 0 && std::isfinite(Settings::segmentLength) &&
                       Settings::segmentLength >= 1.f && Settings::segmentLength <= 3.f &&
                       IsHex32(Globals::uniqueID) && Globals::systemCounter == Prefs::GetInt("SystemCounter");
    if (!valid) __builtin_trap();
    // The next start reads what this one wrote back and finds nothing to repair.
    Prefs::Reset();
    const float segmentLength = Settings::segmentLength;
    Settings::SetStartupValues();
    Globals::LoadOrSeedStore();
    if (Settings::segmentLength != segmentLength) __builtin_trap();
    return 0;
}
