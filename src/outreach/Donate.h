// The donation panel's content and schedule.
//
// At start-up Donate asks the donation endpoint (DonationSettings) for the panel's title, appeal and entry
// bars, fills the panel from the reply and accepts it only when its hash proves that the server knows the
// shared secret and answered this request. Only an accepted reply switches on the settings screen's Donate
// button and lets the schedule show the panel between games.
//
// The fetch: one request per start, repeated at once after a connection error (at most five requests in a
// run), never after a reply. The request runs in the HTTP client's background; the fetch task waits for it
// across frames. A reply the game cannot use (no marker, placeType -1, over the size limit, no readable
// JSON, an entry of an unknown type, a failed check) switches the Donate button off.
//
// The schedule ("NextDonateShow" in the preferences, -1 for never): first start stores the start count
// + 5; from that start on the panel shows after 2 or 3 completed games of a run, then four or more starts
// later again. Showing it moves the rate prompt two starts on, and the rate prompt does the same to it.
// The schedule is loaded before anything may change it (SetNextShow loads it first), so a stored -1
// survives a rate prompt shown at the same start whatever order the start-ups run in.
//
// Calls from elsewhere, bound by the scene: the menu's start-over runs ShowOnSchedule after it has reset the
// game; the recorder's M key calls ShowByKey; the settings screen's Donate button calls ShowPanel;
// OnDonateButtonState switches that button (Menu.mBtn_Settings_Donate) on and off.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "outreach/DonationInfo.h"
#include "outreach/DonationSettings.h"
#include "platform/Event.h"
#include "platform/Scene.h"

class RectTransform;
class Text;
class UI_LabelEasing;

class Donate : public Component {
  public:
    using UserInfoForDonate = ::UserInfoForDonate;
    using DonationInfo = ::DonationInfo;
    using DonationString = ::DonationString;

    static inline Donate* main = nullptr;

    UI_LabelEasing* lab_DonateInfo = nullptr;
    RectTransform* rt_Main = nullptr;
    RectTransform* rt_ScrollView = nullptr;
    RectTransform* rt_Content = nullptr;
    Text* txt_Title = nullptr;
    Text* txt_Appeal = nullptr;
    RectTransform* rt_footer = nullptr;
    bool isDonationInit = false;
    int reconnectAttepts = 0;
    int nextDonateShow = 0;
    int donateRound = 0;
    bool isShowed = false;
    TaskHandle cor_GetDonatioanInfo;

    // Seconds before a request gives up.
    float requestTimeout = 10.f;
    // The endpoint, secret and CA file; read from the environment and donation.json at start when unset.
    std::optional<DonationSettings> settings;
    // Switches the settings screen's Donate button; true = on.
    EventList<bool> OnDonateButtonState;
    // How the last fetch ended, for diagnostics (talomir --check-donation): empty while none has ended,
    // else one of "accepted", "check failed", "no marker", "no content", "unreadable", "too large",
    // "no reply" (after a connection error with no retry left), "no address".
    std::string fetchOutcome;

    void GetDonationInfo();

    void SetNextShow(int nextCounter);
    void RefreshConstraints();
    void ShowFooter(bool state);
    void Clear();
    void DontShowAgainDonationLabel(bool state);

    // The show decision of the start-over; true when it showed the panel.
    bool ShowOnSchedule();
    // The M key: the panel and its footer at once, once an accepted reply filled it, unless the user asked
    // never to see it.
    void ShowByKey();
    // The settings screen's Donate button: the panel and its footer at once.
    void ShowPanel();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    Task FetchTask();
    void LoadSchedule();
    void FillPanel(const DonationInfo& info);
    void SetDonateButton(bool on) { OnDonateButtonState.Invoke(on); }

    bool scheduleLoaded_ = false;
    bool noEndpointLogged_ = false;
};
