// The keys that no step button stands for, read by the game controller as every other key (see
// GameFixture.h): a table of key × state → what happens, through SDL's real key events. The step keys
// (Space, Enter, the arrows, S, O, I, Backspace) are played in the keys-only round and the panels' keys in
// PanelKeysTest. Then the browser's two buttons for F1 and F12: where they stand, what they do, and that
// the desktop has none.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/BlurEffect.h"
#include "e2e/GameFixture.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/ui/Text.h"
#include "recording/Timer.h"
#include "scene/BrowserButtons.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

// A rectangle in screen pixels.
struct Box {
    glm::vec2 min, max;
    bool Overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

Box BoxOf(GameObject* o) {
    glm::vec3 c[4];
    o->GetComponent<RectTransform>()->GetWorldCorners(c);
    return {glm::vec2(c[0]), glm::vec2(c[2])};
}

size_t PngsIn(const fs::path& dir) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().extension() == ".png";
    return n;
}

class KeysFixture : public GameFixture {
  protected:
    void SetUp() override {
        // The rate prompt exists only with a store page.
        setenv("TALOMIR_STORE_URL", "https://example.org/talomir", 1);
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        unsetenv("TALOMIR_STORE_URL");
    }
    Menu* menu() { return game_.menu; }
    bool ToastSays(const std::string& start) {
        for (ToastMessage* t : Toasts())
            if (t->txt_Message && t->txt_Message->text.rfind(start, 0) == 0) return true;
        return false;
    }
    void ClearToasts() {
        for (ToastMessage* t : Toasts()) scene_.Destroy(t->gameObject());
        Frames(1);
    }
    static bool Up(const UI_LabelEasing* l) { return l && !l->isHided; }
    // The rate prompt's own schedule may bring it a second after the start (the runs of this program count
    // as starts): it goes before the keys are tried.
    void PutOffTheRatePrompt() {
        Seconds(1.5f);
        if (RateThisApp::main && !RateThisApp::main->lab_RateThisApp->isHided)
            RateThisApp::main->lab_RateThisApp->HideForced();
        Frames(2);
    }
};

using Keys = KeysFixture;

TEST_F(Keys, EachKeyDoesWhatItsButtonOrPanelWouldInEveryState) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    RateThisApp* rate = RateThisApp::main;
    Donate* donate = Donate::main;
    ASSERT_TRUE(rate && donate && game_.controller->blurEffect);
    BlurEffect* blur = game_.controller->blurEffect.get();
    GameObject* overlay = blur->gameObject();
    PutOffTheRatePrompt();

    struct State {
        const char* name;
        std::function<void()> enter;
    };
    const std::vector<State> states = {
        {"step 0", [] {}},
        {"settings open",
         [&] {
             menu()->label_Settings->Show();
             EXPECT_TRUE(Until([&] { return Shown(menu()->label_Settings); }, 2.f));
         }},
        {"quit prompt open",
         [&] {
             menu()->ShowExit();
             EXPECT_TRUE(Until([&] { return Shown(menu()->label_Exit); }, 2.f));
         }},
        {"screen overlay on",
         [&] {
             overlay->SetActive(true);
             Frames(2);
         }},
    };
    const std::string keysToast = GameController::KeysText(false).substr(0, 5);
    uint64_t uploads = 0, frames = 0;
    struct Row {
        const char* state;
        SDL_Keycode key;
        const char* what;
        std::function<void()> before;  // a look just before the key (null: none)
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"step 0",
         SDLK_ESCAPE,
         "asks whether to quit",
         {},
         [&] { EXPECT_TRUE(Up(menu()->label_Exit.get())); }},
        {"settings open",
         SDLK_ESCAPE,
         "closes the settings, without the quit prompt",
         {},
         [&] {
             EXPECT_FALSE(Up(menu()->label_Settings.get()));
             EXPECT_FALSE(Up(menu()->label_Exit.get()));
         }},
        {"quit prompt open",
         SDLK_ESCAPE,
         "stays in the game",
         {},
         [&] {
             EXPECT_FALSE(Up(menu()->label_Exit.get()));
             EXPECT_FALSE(scene_.quitRequested());
         }},
        {"step 0", SDLK_F1, "shows the keys", {}, [&] { EXPECT_TRUE(ToastSays(keysToast)); }},
        {"settings open", SDLK_F1, "rests under a panel", {}, [&] { EXPECT_FALSE(ToastSays(keysToast)); }},
        {"step 0",
         SDLK_F12,
         "saves a screenshot and tells where",
         {},
         [&] {
             EXPECT_EQ(PngsIn(shots_), 1u);
             EXPECT_TRUE(ToastSays("Screenshot saved: "));
         }},
        {"settings open",
         SDLK_F12,
         "saves a screenshot under a panel too",
         {},
         [&] { EXPECT_EQ(PngsIn(shots_), 1u); }},
        {"step 0", SDLK_r, "shows the rate prompt", {}, [&] { EXPECT_TRUE(Up(rate->lab_RateThisApp)); }},
        {"settings open",
         SDLK_r,
         "shows the rate prompt over a panel",
         {},
         [&] { EXPECT_TRUE(Up(rate->lab_RateThisApp)); }},
        {"step 0",
         SDLK_m,
         "shows no donation panel without a checked reply",
         {},
         [&] { EXPECT_FALSE(Up(donate->lab_DonateInfo)); }},
        {"step 0",
         SDLK_n,
         "leaves the switched-off overlay alone",
         {},
         [&] { EXPECT_FALSE(overlay->activeSelf()); }},
        {"screen overlay on", SDLK_b, "captures the screen once more in that frame",
         [&] {
             uploads = blur->screenImage->uploadCount();
             frames = scene_.clock.frameCount;
         },
         // The mirror's capture of every frame since, and B's.
         [&] {
             EXPECT_EQ(blur->screenImage->uploadCount(), uploads + (scene_.clock.frameCount - frames) + 1);
         }},
        {"screen overlay on",
         SDLK_n,
         "fades the overlay out",
         {},
         [&] { EXPECT_FALSE(blur->rawImage->enabled()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.state) + " × " + SDL_GetKeyName(row.key) + ": " + row.what);
        for (const State& state : states)
            if (std::string(state.name) == row.state) state.enter();
        if (HasFatalFailure()) return;
        fs::remove_all(shots_);
        fs::create_directories(shots_);
        ClearToasts();
        if (row.before) row.before();
        PushKey(SDL_KEYDOWN, row.key);
        Frames(1);
        PushKey(SDL_KEYUP, row.key);
        Frames(4);
        Seconds(0.3f);
        if (row.check) row.check();
        // Back to step 0 with nothing open, for the next row.
        for (UI_LabelEasing* l : {menu()->label_Settings.get(), menu()->label_Exit.get(),
                                  rate->lab_RateThisApp, donate->lab_DonateInfo})
            if (!l->isHided) l->HideForced();
        overlay->SetActive(false);
        Frames(2);
    }
}

// In the browser (forced on here) two buttons in the top bar's row stand for F1 and F12.
class BrowserButtonsFixture : public KeysFixture {
  protected:
    void SetUp() override {
        BrowserButtons::SetRunsInBrowserForTests(true);
        KeysFixture::SetUp();
    }
    void TearDown() override {
        KeysFixture::TearDown();
        BrowserButtons::SetRunsInBrowserForTests(std::nullopt);
    }
    GameObject* KeysButton() { return Find("Browser_Keys"); }
    GameObject* ScreenshotButton() { return Find("Browser_Screenshot"); }

    // Both buttons on screen, apart, and clear of the title's letters, the settings button and the timer,
    // with the tips and without (no top bar then, the timer at the top).
    void ExpectClearOfEverything() {
        ASSERT_TRUE(KeysButton() && ScreenshotButton());
        const Box screen{{0.f, 0.f}, {float(Screen::width()), float(Screen::height())}};
        GameObject* titleObject = Find("TopBar") ? Find("TopBar")->FindChild("Title") : nullptr;
        ASSERT_TRUE(titleObject);
        auto* title = titleObject->GetComponent<Text>();
        Box letters = BoxOf(titleObject);
        const float unit = (letters.max.x - letters.min.x) / title->rectTransform()->rect().width;
        letters.max.x = letters.min.x + title->preferredWidth() * unit;
        // The timer at its longest, centred in its box.
        Text* timer = menu()->txt_Timer.get();
        timer->text = Timer::Format(60.f, 0);
        auto timerLetters = [&] {
            Box box = BoxOf(timer->gameObject());
            const float mid = (box.min.x + box.max.x) * 0.5f, half = timer->preferredWidth() * unit * 0.5f;
            box.min.x = mid - half;
            box.max.x = mid + half;
            return box;
        };
        for (bool tips : {true, false}) {
            SCOPED_TRACE(tips ? "with the tips" : "without the tips");
            menu()->SetTipsState(tips);
            Frames(2);
            const Box keys = BoxOf(KeysButton()), shot = BoxOf(ScreenshotButton());
            for (const Box& b : {keys, shot}) {
                EXPECT_GE(b.min.x, screen.min.x);
                EXPECT_LE(b.max.x, screen.max.x);
                EXPECT_LE(b.max.y, screen.max.y);
                if (tips) {
                    EXPECT_FALSE(b.Overlaps(letters)) << "over the title";
                }
                EXPECT_FALSE(b.Overlaps(BoxOf(menu()->mBtn_Step0_Settings->gameObject()))) << "over ⚙";
                EXPECT_FALSE(b.Overlaps(timerLetters())) << "over the timer";
            }
            EXPECT_FALSE(keys.Overlaps(shot));
            Shot(std::string("browser-buttons-") + (tips ? "tips" : "no-tips"));
        }
        menu()->SetTipsState(true);
        Frames(2);
    }
};

using BrowserButtonsTest = BrowserButtonsFixture;

TEST_F(BrowserButtonsTest, StandClearOfTheTitleAndTheSettingsAndDoWhatF1AndF12Do) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    PutOffTheRatePrompt();
    ExpectClearOfEverything();
    if (HasFatalFailure()) return;
    ClearToasts();
    Click(KeysButton(), "⌨");
    EXPECT_TRUE(ToastSays(GameController::KeysText(false).substr(0, 5))) << "no keys toast";
    // The keys it lists are the page's: F12 is the browser's own there, the screenshot is ◉.
    for (bool ru : {false, true}) {
        const std::string keys = GameController::KeysText(ru);
        EXPECT_EQ(keys.find("F12"), std::string::npos) << keys;
        EXPECT_NE(keys.find("◉"), std::string::npos) << keys;
    }
    ClearToasts();
    const size_t before = PngsIn(shots_);
    Click(ScreenshotButton(), "◉");
    Frames(1);
    EXPECT_EQ(PngsIn(shots_), before + 1) << "no screenshot";
    EXPECT_TRUE(ToastSays("Screenshot saved: "));
}

// A phone's shape, 412 × 915 (a narrower root surface than the window's 540 × 960).
class BrowserButtonsOnAPhone : public BrowserButtonsFixture {
  protected:
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir phone", 412, 915, true);
        opened_ = window.opened;
        fontOk_ = window.text;
    }
};

TEST_F(BrowserButtonsOnAPhone, StandClearOfTheTitleAndTheSettings) {
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    ExpectClearOfEverything();
}

TEST_F(Keys, TheDesktopHasNoBrowserButtons) {
    EXPECT_FALSE(BrowserButtons::RunsInBrowser());
    EXPECT_EQ(scene_.Find("Browser_Keys", true), nullptr);
    EXPECT_EQ(scene_.Find("Browser_Screenshot", true), nullptr);
}

}  // namespace
