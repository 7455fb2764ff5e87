// What happened, told on screen in the player's language, through the real event path (see
// GameFixture.h): a refused file is worded as a file, a take that reached its longest is told, F12 tells
// where the screenshot went, and no toast covers a hint or the piece counter. Screenshots go to
// e2e-screenshots/<test>/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "dsp/RoundProcessing.h"
#include "e2e/GameFixture.h"
#include "platform/SystemLanguage.h"
#include "platform/UserDirs.h"
#include "platform/ui/Text.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

struct Words {
    const char* en;
    const char* ru;
};

class ToldOnScreen : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        ru_ = GetParam() == SystemLanguage::Russian;
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Locale::SetOverride(std::nullopt);
    }
    Recorder* rec() { return game_.recorder; }
    Menu* menu() { return game_.menu; }
    std::string In(const Words& w) const { return ru_ ? w.ru : w.en; }
    // The toast showing `text`, or null.
    ToastMessage* ToastSaying(const std::string& text) {
        for (ToastMessage* t : Toasts())
            if (t->txt_Message && t->txt_Message->text == text) return t;
        return nullptr;
    }
    static UIRect Bounds(GameObject* o) {
        glm::vec3 c[4];
        o->GetComponent<RectTransform>()->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    static bool Overlap(const UIRect& a, const UIRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
    // No toast on screen lies over the hint of `step` or (at step 1) the counter.
    void ExpectToastsClear(int step) {
        std::vector<GameObject*> clear = {menu()->txt_Tips[size_t(step)]->gameObject()};
        if (step == 1) clear.push_back(Find("SegmentCounter"));
        for (ToastMessage* t : Toasts())
            for (GameObject* o : clear)
                EXPECT_FALSE(Overlap(Bounds(t->gameObject()), Bounds(o)))
                    << "\"" << t->txt_Message->text << "\" covers " << o->name;
    }
    void Ready() {
        ASSERT_TRUE(Until([&] { return rec()->isMicrophoneInitialized && Settled(); }, 5.f));
    }
    bool ru_ = false;
};

TEST_P(ToldOnScreen, ASilentOrTooShortFileIsWordedAsAFile) {
    struct Case {
        const char* name;
        const char* sox;
        int error;
        Words words;
    };
    const Case cases[] = {
        {"silent",
         "-n -r 22050 -c 1 '%' trim 0 2",
         kRoundErrorSilentFile,
         {"The file is silent: there is no sound in it to play with. Try another file.",
          "Файл беззвучен: в нём нет звука для игры. Попробуйте другой файл."}},
        {"too-short",
         "-n -r 22050 -c 1 '%' synth 0.3 sine 440 vol 0.5",
         kRoundErrorTooShortFile,
         {"The file is too short, or nothing usable was found in it. Try a file with a longer phrase.",
          "Файл слишком короткий или в нём ничего не найдено. Попробуйте файл с фразой подлиннее."}},
    };
    Ready();
    const fs::path dir = testenv::FreshDir("files");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".wav");
        std::string args = c.sox;
        args.replace(args.find('%'), 1, file.string());
        ASSERT_EQ(testenv::Shell("sox " + args), 0);
        Drop(file);
        ASSERT_TRUE(Until([&] { return !rec()->processingOriginal() && Shown(menu()->label_Error); }))
            << LogText();
        EXPECT_EQ(menu()->langError_txt->lastErrorID, c.error);
        EXPECT_EQ(menu()->langError_txt->text->text, In(c.words));
        Shot(std::string("error-") + c.name);
        Key(SDLK_RETURN);
        ASSERT_TRUE(
            Until([&] { return menu()->label_Error->isHided && !menu()->label_Error->inProcess; }, 2.f));
        Seconds(0.5f);
        EXPECT_TRUE(menu()->label_Settings->isHided) << "the microphone is not at fault";
        ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    }
}

TEST_P(ToldOnScreen, ATakeStoppedAtItsLimitAndAScreenshotAreToldClearOfTheHintsAndTheCounter) {
    Ready();
    // F12 at the first step: where the screenshot went, the home folder as "~".
    PushKey(SDL_KEYDOWN, SDLK_F12);
    Frames(2);
    PushKey(SDL_KEYUP, SDLK_F12);
    Frames(2);
    const std::string taken = Window::lastScreenshot();
    ASSERT_FALSE(taken.empty());
    const std::string shown = UserDirs::WithTilde(taken);
    EXPECT_TRUE(ToastSaying(In({"Screenshot saved: ", "Снимок экрана сохранён: "}) + shown))
        << "no toast tells where " << shown << " went";
    ExpectToastsClear(0);
    Shot("0-screenshot-told");
    // A screenshot the game takes itself tells nothing.
    const size_t toasts = Toasts().size();
    Window::RequestScreenshot();
    Frames(2);
    EXPECT_EQ(Toasts().size(), toasts);

    // Each step's take, let run to its limit: the recorder stops it and says so.
    struct Case {
        int step;
        Ref<MenuButton> button;
        Words words;
    };
    const Case cases[] = {
        {0,
         menu()->mBtn_Step0_Record,
         {"The recording stopped at its limit of 60 s.", "Запись остановлена: её предел — 60 с."}},
        {1,
         menu()->mBtn_Step1_RecordSolveSegment,
         {"The recording stopped at its limit of 10 s.", "Запись остановлена: её предел — 10 с."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(Until([&] { return SettledAt(c.step); }, 60.f)) << LogText();
        Click(c.button, "record");
        ASSERT_TRUE(rec()->recFlag);
        EXPECT_FALSE(ToastSaying(In(c.words)));
        ASSERT_TRUE(Until([&] { return !rec()->recFlag; }, 70.f)) << "the take did not stop at its limit";
        Frames(3);
        EXPECT_TRUE(ToastSaying(In(c.words))) << "the stop at the limit is not told";
        ExpectToastsClear(c.step);
        Shot("limit-" + std::to_string(c.step));
    }
    // The Backspace toast too stands clear of the hint and the counter.
    ASSERT_TRUE(Until([&] { return SettledAt(1); }));
    Key(SDLK_BACKSPACE);
    EXPECT_FALSE(Toasts().empty());
    ExpectToastsClear(1);
    Shot("1-backspace-toast");
}

INSTANTIATE_TEST_SUITE_P(Languages, ToldOnScreen,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
