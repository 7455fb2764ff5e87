#include "util/Globals.h"

#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "util/Settings.h"
#include "util/Sys.h"

namespace {

// Scene after scene (tests) starts from the same values.
const bool kStaticsReset = Scene::AddStaticReset([] { Globals::ResetStatics(); });

// The UI canvas on the object named "Canvas" (none when the object or its canvas is missing).
Canvas* CanvasOf(GameObject* object) {
    return object ? object->GetComponent<Canvas>() : nullptr;
}

bool IsHex32(const std::string& id) {
    if (id.size() != 32) return false;
    for (char ch : id)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) return false;
    return true;
}

}  // namespace

void Globals::LoadStoredChoices() {
    // A key that is missing, of another type, or out of what the settings screen can set would start the
    // game with a slice length of 0 or an empty identifier, refusing every recording on every later start.
    // Such a key takes its first-run value (the start-up value in Settings now) and is written back.
    std::vector<std::string> repaired;
    auto storedInt = [&](const char* key, int firstRun, bool (*valid)(int)) {
        if (const std::optional<int> v = Prefs::FindInt(key); v && valid(*v)) return *v;
        Prefs::SetInt(key, firstRun);
        repaired.push_back(key);
        return firstRun;
    };
    auto anyInt = [](int) { return true; };
    Settings::micDevice = storedInt("Settings_MicDevice", Settings::micDevice, [](int v) { return v >= 0; });
    // The settings screen sets 1.0 to 3.0 s.
    if (const std::optional<float> v = Prefs::FindFloat("Settings_SegmentLength");
        v && std::isfinite(*v) && *v >= 1.f && *v <= 3.f) {
        Settings::segmentLength = *v;
    } else {
        Prefs::SetFloat("Settings_SegmentLength", Settings::segmentLength);
        repaired.push_back("Settings_SegmentLength");
    }
    // Any int is a bool (greater than 0 is true).
    Settings::recordClick =
        Sys::IntToBool(storedInt("Settings_RecordClick", Sys::BoolToInt(Settings::recordClick), anyInt));
    Settings::normalizeVolume = Sys::IntToBool(
        storedInt("Settings_NormalizeVolume", Sys::BoolToInt(Settings::normalizeVolume), anyInt));
    Settings::showTips =
        Sys::IntToBool(storedInt("Settings_ShowTips", Sys::BoolToInt(Settings::showTips), anyInt));
    // The sounds' switch came later than the other choices: a store without it is an older one, not a
    // damaged one, so the sounds stay on without a warning or a notice (and nothing is written back).
    if (const std::optional<int> v = Prefs::FindInt("Settings_Sounds")) Settings::sounds = Sys::IntToBool(*v);
    if (const std::optional<std::string> id = Prefs::FindString("UniqueID"); id && IsHex32(*id)) {
        uniqueID = *id;
    } else {
        uniqueID = Sys::GenerateUniqueID();
        Prefs::SetString("UniqueID", uniqueID);
        repaired.push_back("UniqueID");
    }
    for (const std::string& key : repaired) settingsRepaired += key.starts_with("Settings_");
    if (!repaired.empty()) {
        std::string keys;
        for (const std::string& key : repaired) keys += (keys.empty() ? "" : ", ") + key;
        Log::Warning("Globals: stored " + keys + " missing or out of range; set to the first-run values");
    }
}

void Globals::LoadOrSeedStore() {
    if (Prefs::HasKey("SystemCounter")) {
        // A later run: count it and take the user's stored choices. The count stays at its largest value
        // once it gets there (a whole number beyond it, which the store keeps as a float, counts as the
        // largest; a counter of another type counts from 0).
        int stored = Prefs::GetInt("SystemCounter");
        if (const std::optional<float> f = Prefs::FindFloat("SystemCounter"); f && *f >= float(INT_MAX))
            stored = INT_MAX;
        systemCounter = stored == INT_MAX ? INT_MAX : stored + 1;
        Prefs::SetInt("SystemCounter", systemCounter);
        LoadStoredChoices();
    } else {
        // The first run on this installation: seed the store with the start-up values.
        Prefs::SetInt("SystemCounter", 1);
        Prefs::SetInt("Settings_MicDevice", Settings::micDevice);
        Prefs::SetFloat("Settings_SegmentLength", Settings::segmentLength);
        Prefs::SetInt("Settings_RecordClick", Sys::BoolToInt(Settings::recordClick));
        Prefs::SetInt("Settings_NormalizeVolume", Sys::BoolToInt(Settings::normalizeVolume));
        Prefs::SetInt("Settings_ShowTips", Sys::BoolToInt(Settings::showTips));
        Prefs::SetInt("Settings_Sounds", Sys::BoolToInt(Settings::sounds));
        uniqueID = Sys::GenerateUniqueID();
        Prefs::SetString("UniqueID", uniqueID);
    }
    // Not a choice of the settings screen: missing (the first run, or a store from before the guide) or of
    // another type, the guide has simply not been seen; nothing is repaired or told.
    const std::optional<int> seen = Prefs::FindInt("Guide_Seen");
    Settings::guideSeen = seen && *seen > 0;
}

void Globals::Awake() {
    scene().clock.targetFrameRate = 60;
    systemCounter = 1;

    GameObject* canvasObject = scene().Find("Canvas");
    if (!canvasObject) Log::Warning("Globals: no scene object named \"Canvas\"");
    canvas = CanvasOf(canvasObject);

    Settings::SetStartupValues();

    LoadOrSeedStore();

    samplesWindowSize = Settings::sampleRate / 10;
}

void Globals::ResetStatics() {
    canvas = nullptr;
    samplesWindowSize = 2205;
    systemCounter = 0;
    uniqueID.clear();
    roundCounter = 0;
    settingsRepaired = 0;
}
