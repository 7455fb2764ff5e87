// Game starts for the outreach tests: a headless scene with Globals, a Canvas, the bar templates
// (ObjectTemplates), the donation panel (Donate) and the rate prompt (RateThisApp), on a test preferences
// folder that survives from start to start as the real one does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outreach/BarDonationInfo.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/Browser.h"
#include "platform/Headless.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestEnv.h"
#include "ui/ObjectTemplates.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"
#include "util/Sys.h"

namespace outreachtest {

inline const std::string kSecret = "Zq7Xk2Lm9Pw4Rt6Yv8Bn3Cd5Fg1Hj0KsA2eD4f";

// The form value of the request, as sent.
inline std::string RequestJson(const HttpRequest& request) {
    for (const auto& [name, value] : request.form)
        if (name == "getdonationinfo") return value;
    // A request without the field gives an empty text, and a reply signed from it then hashes only
    // the entries' texts and the key.
    return {};
}

// A reply body that passes the check for this request: `entries` is the JSON array, `texts` the entries'
// texts joined as received.
inline std::string SignedReply(const std::string& requestJson, const std::string& entries = "[]",
                               const std::string& texts = "", int placeType = 1,
                               const std::string& title = "Support Talomir") {
    // The hash runs over the request, the joined texts and the key, in that order and with no
    // separator, so entries with the texts "A" and "B" need `texts` to be "AB". Title and appeal
    // stay outside the hash, which lets a test change the title and still have an accepted reply.
    // Title and entries are pasted in unescaped: a quote in the title would break the JSON.
    return "{json}\n{\"placeType\":" + std::to_string(placeType) + ",\"hash\":\"" +
           Sys::MD5(requestJson + texts + kSecret) + "\",\"title\":\"" + title +
           "\",\"appeal\":\"Every bit helps\",\"sysLang\":10,\"donationStrings\":" + entries + "}\n";
}

class OutreachFixture : public ::testing::Test {
  protected:
    // The variables are set before Prefs::Reset, so the store that is read afterwards is the one
    // in this test's own folder and not one left by an earlier test.
    void SetUp() override {
        prefsDir = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", prefsDir.c_str(), 1);
        setenv("TALOMIR_DEVELOPMENT", "1", 1);
        setenv("TALOMIR_DONATION_URL", "https://donate.invalid", 1);
        setenv("TALOMIR_DONATION_SECRET", kSecret.c_str(), 1);
        unsetenv("TALOMIR_DONATION_CA");
        Prefs::Reset();
        Input::Reset();
        Browser::ClearOpened();
        Canvas::SetScreenSize({1080, 1920});
        Text::SetBackend(nullptr);
        fake = std::make_shared<FakeHttp>();
        // Signs whatever request arrives, so a fetch is accepted with an empty list of entries
        // unless the test puts its own function into `respond`.
        fake->respond = [](const HttpRequest& r) { return FakeHttp::ReplyWith(SignedReply(RequestJson(r))); };
        // The fixture keeps its own share of the fake, which is why a test can still change
        // `respond` after the backend is installed.
        Http::SetBackend(fake);
    }
    void TearDown() override {
        // The scene goes first, while the backend, the variables and the preferences its
        // components may use are still in place.
        rt.reset();
        Http::SetBackend(nullptr);
        for (const char* v :
             {"TALOMIR_PREFS_DIR", "TALOMIR_DONATION_URL", "TALOMIR_DONATION_SECRET", "TALOMIR_DONATION_CA"})
            unsetenv(v);
        // Set again rather than removed, so a test that changed it leaves development mode on for
        // the tests that follow in this process.
        setenv("TALOMIR_DEVELOPMENT", "1", 1);
        Prefs::Reset();
        Input::Reset();
    }

    // A panel label: shown at (0, 0), hidden 80 units lower and transparent, short animations.
    UI_LabelEasing* Label(Scene& s, GameObject* parent, const std::string& name) {
        GameObject* o = s.CreateObject(name, parent);
        o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 600});
        auto* l = o->AddComponent<UI_LabelEasing>();
        l->hidedPosition = {0, -80};
        // The schedule tests count on these short times: a label whose delay is over is fully
        // opaque within 0.1 seconds.
        l->showDuration = 0.1f;
        l->hideDuration = 0.1f;
        return l;
    }

    static RectTransform* Rect(Scene& s, GameObject* parent, const std::string& name, glm::vec2 size) {
        auto* r = s.CreateObject(name, parent)->AddComponent<RectTransform>();
        r->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
        return r;
    }

    // A bar template: the card and the link button have a title and a text, the simple link only a text.
    static ObjectTemplate BarTemplate(const std::string& name, bool title) {
        // Name and title are captured by value because the function runs later, when a bar is made
        // from the template, long after the arguments are gone.
        return {name, [name, title](Scene& s, GameObject* parent) {
                    GameObject* o = s.CreateObject(name, parent);
                    auto* bar = o->AddComponent<BarDonationInfo>();
                    bar->rt = o->AddComponent<RectTransform>();
                    bar->rt->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 120});
                    if (title) {
                        GameObject* t = s.CreateObject("Title", o);
                        t->AddComponent<RectTransform>();
                        bar->txt_Title = t->AddComponent<Text>();
                    }
                    GameObject* t = s.CreateObject("Text", o);
                    t->AddComponent<RectTransform>();
                    bar->txt_Text = t->AddComponent<Text>();
                    o->transform()->localScale = glm::vec3(0.5f);  // a template's own scale is reset
                    return o;
                }};
    }

    // What a test can vary about a start. The creation order matters when both panels are due at
    // once, an empty store address means no rate prompt at all, and `stars` is how many of the
    // five are lit from the left.
    struct StartOptions {
        bool rateFirst = false;
        std::string storeUrl = "https://store.example/talomir";
        int stars = 5;
        float requestTimeout = 10.f;
    };

    // One start of the game: the store is read again from its file, as in a new process.
    void StartGame(const StartOptions& options) {
        rt.reset();
        Prefs::Reset();
        buttonStates.clear();
        rt = std::make_unique<HeadlessRuntime>();
        rt->Load([&](Scene& s) {
            s.CreateObject("Globals")->AddComponent<Globals>();
            GameObject* canvasObject = s.CreateObject("Canvas");
            canvasObject->AddComponent<Canvas>();
            auto* data = s.CreateObject("Data")->AddComponent<ObjectTemplates>();
            data->pfb_BarDonationInfoCard = BarTemplate("BarCard", true);
            data->pfb_BarDonationInfoLinkButton = BarTemplate("BarLinkButton", true);
            data->pfb_BarDonationInfoLinkSimple = BarTemplate("BarLinkSimple", false);

            auto makeRate = [&] {
                GameObject* o = s.CreateObject("RateThisApp", canvasObject);
                rate = o->AddComponent<RateThisApp>();
                rate->lab_RateThisApp = Label(s, canvasObject, "label_RateThisApp");
                rate->lab_ThankForRating = Label(s, canvasObject, "label_ThankForRating");
                stars.clear();
                for (int i = 0; i < 5; ++i) {
                    GameObject* star =
                        s.CreateObject("star" + std::to_string(i), rate->lab_RateThisApp->gameObject());
                    star->SetActive(i < options.stars);
                    stars.push_back(star);
                    rate->go_stars.push_back(star);
                }
                rate->url = options.storeUrl;
            };
            auto makeDonate = [&] {
                donate = s.CreateObject("Donate", canvasObject)->AddComponent<Donate>();
                donate->requestTimeout = options.requestTimeout;
                donate->lab_DonateInfo = Label(s, canvasObject, "label_DonateInfo");
                GameObject* panel = donate->lab_DonateInfo->gameObject();
                donate->rt_Main = Rect(s, panel, "Main", {900, 600});
                donate->rt_ScrollView = Rect(s, donate->rt_Main->gameObject(), "ScrollView", {900, 595});
                donate->rt_Content = Rect(s, donate->rt_ScrollView->gameObject(), "Content", {900, 400});
                donate->txt_Title = Rect(s, donate->rt_Content->gameObject(), "Title", {900, 80})
                                        ->gameObject()
                                        ->AddComponent<Text>();
                donate->txt_Appeal = Rect(s, donate->rt_Content->gameObject(), "Appeal", {900, 80})
                                         ->gameObject()
                                         ->AddComponent<Text>();
                donate->rt_footer = Rect(s, donate->rt_Content->gameObject(), "Footer", {900, 100});
                donate->rt_footer->gameObject()->SetActive(false);
                donate->OnDonateButtonState.AddListener([this](bool on) { buttonStates.push_back(on); });
            };
            if (options.rateFirst) {
                makeRate();
                makeDonate();
            } else {
                makeDonate();
                makeRate();
            }
        });
        Input::Install(rt->scene());
        rt->Step();
    }
    void StartGame() { StartGame(StartOptions{}); }

    // Runs frames until the fetch task has ended (or a bound of frames).
    void FinishFetch(int maxFrames = 100) {
        // Reaching the bound is not reported as a failure: a test that depends on the reply has to
        // check the outcome itself.
        rt->RunUntil([&] { return !donate->cor_GetDonatioanInfo.IsRunning(); }, maxFrames);
    }

    // A finished game and the start-over's show decision; true when the panel showed.
    bool FinishGame() {
        // Counted before the decision, so the game just finished is included: with a drawn number
        // of 2, the second call shows the panel.
        ++Globals::roundCounter;
        return donate->ShowOnSchedule();
    }

    std::filesystem::path prefsDir;
    std::shared_ptr<FakeHttp> fake;
    std::unique_ptr<HeadlessRuntime> rt;
    // These pointers belong to the scene in `rt` and are set anew by each StartGame.
    Donate* donate = nullptr;
    RateThisApp* rate = nullptr;
    std::vector<GameObject*> stars;
    std::vector<bool> buttonStates;
};

}  // namespace outreachtest
