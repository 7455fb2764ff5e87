// The rate prompt: at the fourth start of the game, one second after start-up, and every fourth start
// after that, it asks for one to five stars until the user rates the game or asks never to be asked.
// Five stars open the store page. Every answer is an analytics event (AnalyticsEvents).
//
// The schedule ("NextRateShow" in the preferences, -1 for never): first start stores the start count + 3.
// A stored 0 or less switches the component's object off for the run (no prompt, no R key). Showing the
// prompt moves the donation panel two starts on (through Donate.SetNextShow, which loads its own schedule
// first, so a stored -1 of the panel stays -1).
//
// `url` is the store page, a setting the scene fills (StorePageSetting: TALOMIR_STORE_URL); without it
// there is no prompt and no R key, and the schedule is left as it is.
//
// The R key (read by the game controller) shows the prompt at once, whatever the schedule (ShowByKey). The
// star controls switch the objects of `go_stars` on and off; the prompt's buttons call Rate, Later and Never
// (bound by the scene).
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"

class UI_LabelEasing;

class RateThisApp : public Component {
  public:
    static inline RateThisApp* main = nullptr;

    UI_LabelEasing* lab_RateThisApp = nullptr;
    UI_LabelEasing* lab_ThankForRating = nullptr;
    std::vector<Ref<GameObject>> go_stars;
    std::string url;
    int nextRateShow = 0;
    bool isShowed = false;

    void SetNextShow(int nextCounter);
    void Rate();
    void Later();
    void Never();
    // What the R key does: the prompt at once, unless the component is off for the run.
    void ShowByKey();

    // The store page from the environment (TALOMIR_STORE_URL); empty when unset.
    static std::string StorePageSetting();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
