#include "outreach/RateThisApp.h"

#include <cstdlib>

#include "outreach/AnalyticsEvents.h"
#include "outreach/Donate.h"
#include "outreach/Schedule.h"
#include "platform/Browser.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { RateThisApp::main = nullptr; });
}  // namespace

std::string RateThisApp::StorePageSetting() {
    const char* value = std::getenv("TALOMIR_STORE_URL");
    return value ? std::string(value) : std::string();
}

void RateThisApp::Awake() {
    if (!main) main = this;
}

void RateThisApp::OnDestroy() {
    if (main == this) main = nullptr;
}

void RateThisApp::Start() {
    if (url.empty()) {
        Log::Info("No store page is set: the rate prompt is off");
        SetEnabled(false);
        return;
    }
    // With a counter of 1 this stores 4, so starts 2 and 3 return at the comparison below.
    if (!Prefs::HasKey("NextRateShow")) {
        nextRateShow = Schedule::After(Globals::systemCounter, 3);
        Prefs::SetInt("NextRateShow", nextRateShow);
        return;
    }
    nextRateShow = Prefs::GetInt("NextRateShow");
    if (nextRateShow <= 0) {
        gameObject()->SetActive(false);
        return;
    }
    if (Globals::systemCounter < nextRateShow) return;
    // The next count is saved before any answer, so an ignored prompt still waits: shown at 4, it
    // returns at 8.
    nextRateShow = Schedule::After(Globals::systemCounter, 4);
    Prefs::SetInt("NextRateShow", nextRateShow);
    if (lab_RateThisApp) lab_RateThisApp->Show(1.f);
    isShowed = true;
    if (Donate::main) Donate::main->SetNextShow(Schedule::After(Globals::systemCounter, 2));
}

void RateThisApp::ShowByKey() {
    // Switched off for the run (no store page, or never again), the key does nothing either.
    if (isActiveAndEnabled() && lab_RateThisApp) lab_RateThisApp->Show();
}

void RateThisApp::SetNextShow(int nextCounter) {
    if (nextRateShow < 0) return;
    nextRateShow = nextCounter;
    Prefs::SetInt("NextRateShow", nextRateShow);
}

void RateThisApp::Rate() {
    nextRateShow = -1;
    Prefs::SetInt("NextRateShow", nextRateShow);
    int grade = 0;
    for (const auto& star : go_stars)
        if (star && star->activeSelf()) ++grade;
    AnalyticsEvents::SendRateThisApp(grade, false, false);
    if (grade >= 5) {
        Browser::Open(url);
        if (lab_RateThisApp) lab_RateThisApp->HideForced();
    } else if (lab_RateThisApp) {
        lab_RateThisApp->Hide();
    }
    if (lab_ThankForRating) lab_ThankForRating->Show(0.3f);
}

void RateThisApp::Later() {
    nextRateShow = Schedule::After(Globals::systemCounter, 4);
    Prefs::SetInt("NextRateShow", nextRateShow);
    AnalyticsEvents::SendRateThisApp(0, true, false);
}

void RateThisApp::Never() {
    nextRateShow = -1;
    Prefs::SetInt("NextRateShow", nextRateShow);
    AnalyticsEvents::SendRateThisApp(0, false, true);
}
