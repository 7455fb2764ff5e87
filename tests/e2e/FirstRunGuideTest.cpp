// The first-run guide as a new player meets it: over the first screen at the first start (and at the first
// start of a game whose store is from before the guide), silently; its three cards; closed by a click
// beside the card, by Skip or by Escape, and stored as seen however it closed; not shown at the next start;
// shown again from the settings' "How to play".
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/GameFixture.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"
#include "ui/FirstRunGuide.h"

namespace {

using namespace e2etest;
using json = nlohmann::json;

class Guide : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        prefsDir_ = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", prefsDir_.c_str(), 1);
        Prefs::Reset();
        seedGuideSeen_ = false;
    }
    void TearDown() override {
        if (started_) GameFixture::TearDown();
        unsetenv("TALOMIR_PREFS_DIR");
        Prefs::Reset();
        Locale::SetOverride(std::nullopt);
    }
    void Start() {
        started_ = true;
        GameFixture::SetUp();
    }
    // Another start of the game in the same place (the store read afresh from its file).
    void Restart() {
        scene_.Teardown();
        Microphone::EndAll();
        Prefs::Reset();
        Input::Reset();
        Canvas::SetScreenSize({0, 0});
        Window::AttachTo(scene_);
        scene_.Load([this](Scene& s) { game_ = GameScene::Build(s); });
        Globals::canvas = game_.canvas;
    }
    FirstRunGuide* guide() { return FirstRunGuide::main; }
    bool GuideShown() { return guide() && Shown(guide()->panel); }
    bool GuideGone() { return guide() && guide()->panel->isHided && !guide()->panel->inProcess; }
    GameObject* GuideButton(const char* name) { return guide()->panel->gameObject()->FindChild(name); }
    json StoredPrefs() {
        std::ifstream in(prefsDir_ / "prefs.json");
        return json::parse(in, nullptr, false);
    }
    // The guide's mark in the store's file (-1 without it).
    int StoredSeen() {
        const json prefs = StoredPrefs();
        return prefs.is_object() ? prefs.value(FirstRunGuide::kSeenKey, -1) : -1;
    }
    bool Russian() const { return GetParam() == SystemLanguage::Russian; }

    fs::path prefsDir_;
    bool started_ = false;
};

TEST_P(Guide, ShowsItsCardsAtTheFirstStartClosesByOneClickOrEscapeIsStoredAndReopensFromTheSettings) {
    const bool ru = Russian();
    // Shown, and nothing said about the missing mark: no warning line, nothing repaired, no notice.
    auto expectShownSilently = [&](const char* start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(Until([&] { return GuideShown(); }, 5.f)) << "no guide";
        Seconds(1.f);
        EXPECT_FALSE(log_.Contains(LogLevel::Warning, FirstRunGuide::kSeenKey)) << LogText();
        EXPECT_EQ(Globals::settingsRepaired, 0);
        EXPECT_TRUE(game_.controller->label_Notice->isHided) << game_.controller->txt_Notice->text;
        EXPECT_EQ(StoredSeen(), -1) << "marked seen before it was closed";
    };

    // The very first start, without a store.
    Start();
    ASSERT_FALSE(HasFatalFailure());
    expectShownSilently("the first start");
    if (HasFatalFailure()) return;

    // The three cards, in order, and Next turning into Start on the last one.
    for (int k = 0; k < FirstRunGuide::kCards; ++k) {
        SCOPED_TRACE("card " + std::to_string(k + 1));
        EXPECT_EQ(guide()->card(), k);
        EXPECT_EQ(guide()->txt_Card->text, FirstRunGuide::CardText(k, ru));
        EXPECT_EQ(guide()->txt_Page->text, std::to_string(k + 1) + " / 3");
        EXPECT_EQ(guide()->txt_Next->text, FirstRunGuide::NextText(k == 2, ru));
        Shot("card-" + std::to_string(k + 1));
        if (k + 1 < FirstRunGuide::kCards) Click(GuideButton("Next"), "Next");
    }
    // Nothing under the guide takes the keys meanwhile: Space does not start a recording.
    PushKey(SDL_KEYDOWN, SDLK_SPACE);
    Frames(2);
    PushKey(SDL_KEYUP, SDLK_SPACE);
    Frames(2);
    EXPECT_FALSE(game_.recorder->recFlag) << "Space under the guide started a recording";
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    Frames(1);
    PushKey(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(Until([&] { return GuideGone(); }, 2.f)) << "Escape did not close the guide";
    Frames(5);
    EXPECT_TRUE(game_.menu->label_Exit->isHided) << "the Escape that closed the guide also asked to quit";
    EXPECT_EQ(StoredSeen(), 1);
    EXPECT_TRUE(Settings::guideSeen);

    // The next start goes straight to the first step.
    Restart();
    Seconds(2.f);
    ASSERT_NE(guide(), nullptr);
    EXPECT_TRUE(guide()->panel->isHided) << "the guide came again after it was seen";

    // From the settings, again and again: closed by Skip, by a click beside the card, by Start on the last.
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"Skip", [&] { Click(GuideButton("Skip"), "Skip"); }},
        {"a click beside the card", [&] { Click(Find("TopBar"), "the top bar"); }},
        {"Start on the last card",
         [&] {
             for (int k = 0; k < FirstRunGuide::kCards; ++k) Click(GuideButton("Next"), "Next / Start");
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
        Click(game_.menu->mBtn_Step0_Settings, "⚙");
        ASSERT_TRUE(Until([&] { return Shown(game_.menu->label_Settings); }, 2.f));
        if (&way == &ways[0]) Shot("settings");
        Click(game_.menu->label_Settings->gameObject()->FindChild("HowToPlay"), "How to play");
        ASSERT_TRUE(Until([&] { return GuideShown(); }, 2.f)) << "How to play did not show the guide";
        EXPECT_EQ(guide()->card(), 0);
        EXPECT_EQ(guide()->txt_Card->text, FirstRunGuide::CardText(0, ru));
        if (&way == &ways[0]) Shot("from-settings");
        way.close();
        ASSERT_TRUE(Until([&] { return GuideGone(); }, 2.f));
        EXPECT_EQ(StoredSeen(), 1);
        Frames(5);
        if (!game_.menu->label_Settings->isHided) {
            Click(game_.menu->label_Settings->gameObject()->FindChild("Back"), "Back");
            ASSERT_TRUE(Until(
                [&] { return game_.menu->label_Settings->isHided && !game_.menu->label_Settings->inProcess; },
                2.f));
        }
    }

    // A store from before the guide (a later start, every choice valid, no mark): shown, silently again.
    json prefs = StoredPrefs();
    ASSERT_TRUE(prefs.is_object());
    prefs.erase(FirstRunGuide::kSeenKey);
    std::ofstream(prefsDir_ / "prefs.json") << prefs.dump();
    log_.Clear();
    Restart();
    expectShownSilently("a store from before the guide");
}

INSTANTIATE_TEST_SUITE_P(Languages, Guide,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
