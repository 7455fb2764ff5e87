#include "recording/Globals.h"

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "recording/Settings.h"
#include "util/Sys.h"

namespace {

// Scene after scene (tests) starts from the same values.
const bool kStaticsReset = Scene::AddStaticReset([] { Globals::ResetStatics(); });

// The UI canvas on the object named "Canvas" (none when the object or its canvas is missing).
Canvas* CanvasOf(GameObject* object) {
    return object ? object->GetComponent<Canvas>() : nullptr;
}

}  // namespace

void Globals::Awake() {
    scene().clock.targetFrameRate = 60;
    systemCounter = 1;

    GameObject* canvasObject = scene().Find("Canvas");
    if (!canvasObject) Log::Warning("Globals: no scene object named \"Canvas\"");
    canvas = CanvasOf(canvasObject);

    Settings::SetStartupValues();

    if (Prefs::HasKey("SystemCounter")) {
        // A later run: count it and take the user's stored choices. Keys missing here read as 0, 0.0 and
        // "" (the store is not repaired).
        systemCounter = Prefs::GetInt("SystemCounter") + 1;
        Prefs::SetInt("SystemCounter", systemCounter);
        Settings::micDevice = Prefs::GetInt("Settings_MicDevice");
        Settings::segmentLength = Prefs::GetFloat("Settings_SegmentLength");
        Settings::recordClick = Sys::IntToBool(Prefs::GetInt("Settings_RecordClick"));
        Settings::normalizeVolume = Sys::IntToBool(Prefs::GetInt("Settings_NormalizeVolume"));
        Settings::showTips = Sys::IntToBool(Prefs::GetInt("Settings_ShowTips"));
        uniqueID = Prefs::GetString("UniqueID");
    } else {
        // The first run on this installation: seed the store with the start-up values.
        Prefs::SetInt("SystemCounter", 1);
        Prefs::SetInt("Settings_MicDevice", Settings::micDevice);
        Prefs::SetFloat("Settings_SegmentLength", Settings::segmentLength);
        Prefs::SetInt("Settings_RecordClick", Sys::BoolToInt(Settings::recordClick));
        Prefs::SetInt("Settings_NormalizeVolume", Sys::BoolToInt(Settings::normalizeVolume));
        Prefs::SetInt("Settings_ShowTips", Sys::BoolToInt(Settings::showTips));
        uniqueID = Sys::GenerateUniqueID();
        Prefs::SetString("UniqueID", uniqueID);
    }

    samplesWindowSize = Settings::sampleRate / 10;
}

void Globals::ResetStatics() {
    canvas = nullptr;
    samplesWindowSize = 2205;
    systemCounter = 0;
    uniqueID.clear();
    roundCounter = 0;
}
