// Every text of the game scene fits its rectangle at 540 x 960 in both languages, measured with the
// game's own font (DejaVu Sans through SDL2_ttf): the lines the text breaks into, each as wide as the
// rectangle at most and all together as high. The texts that code writes at run time are measured with
// their longest forms (the error lines, a full segment counter, the timer at its limit, a saved path, the
// failure message, the notices about the stored settings, the toasts).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/MediaSaver.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "recording/Timer.h"
#include "scene/DeviceMessages.h"
#include "scene/GameController.h"
#include "scene/GameScene.h"
#include "support/GuideSeen.h"
#include "support/OffscreenWindow.h"
#include "ui/FirstRunGuide.h"
#include "ui/Lang.h"
#include "ui/LangError.h"
#include "ui/LangFile.h"
#include "ui/Menu.h"
#include "ui/ToastMessage.h"
#include "util/Globals.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

class TextFit : public ::testing::TestWithParam<SystemLanguage> {
  protected:
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir texts", kWidth, kHeight, true);
        opened_ = window.opened;
        fontOk_ = window.text;
    }
    static void TearDownTestSuite() { testenv::CloseOffscreenWindow(); }
    void SetUp() override {
        ASSERT_TRUE(opened_);
        ASSERT_TRUE(fontOk_) << "DejaVu Sans could not be opened";
        Locale::SetOverride(GetParam());
        Canvas::SetScreenSize({0, 0});
        Window::AttachTo(scene_);
        testenv::SeedGuideSeen();
        scene_.Load([this](Scene& s) { game_ = GameScene::Build(s); });
        Globals::canvas = game_.canvas;
        for (int i = 0; i < 3; ++i) scene_.Frame(1.f / 60.f);
    }
    void TearDown() override {
        scene_.Teardown();
        Globals::canvas = nullptr;
        Locale::SetOverride(std::nullopt);
    }

    // Empty when the text fits; else what does not.
    static std::string Misfit(Text* t, const std::string& text) {
        if (text.empty()) return "";
        const UIRect r = t->rectTransform()->rect();
        TextBackend& font = Text::backend();
        Text probe;
        probe.text = text;
        probe.fontSize = t->fontSize;
        probe.wrap = t->wrap;
        const std::vector<std::string> lines = probe.Lines(r.width);
        float widest = 0;
        for (const auto& line : lines) widest = std::max(widest, font.Width(line, t->fontSize));
        const float height = float(lines.size()) * font.LineHeight(t->fontSize) * t->lineSpacing;
        std::string why;
        if (widest > r.width + 0.5f)
            why += " " + std::to_string(int(widest)) + " wide in " + std::to_string(int(r.width));
        if (height > r.height + 0.5f)
            why += " " + std::to_string(int(height)) + " high in " + std::to_string(int(r.height)) + " (" +
                   std::to_string(lines.size()) + " lines)";
        return why.empty() ? "" : "\"" + text + "\"" + why;
    }
    void ExpectFits(Text* t, const std::string& text) {
        EXPECT_EQ(Misfit(t, text), "") << t->gameObject()->name;
    }

    static inline bool opened_ = false, fontOk_ = false;
    Scene scene_;
    GameScene game_;
};

TEST_P(TextFit, EveryTextOfTheSceneFitsItsRectangle) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    int measured = 0;
    for (const auto& root : scene_.roots())
        for (Text* t : root->GetComponentsInChildren<Text>(true)) {
            ExpectFits(t, t->text);
            ++measured;
        }
    EXPECT_GT(measured, 40) << "the scene's texts were found";

    Menu* menu = game_.menu;
    for (const auto& line : menu->langError_txt->lines)
        ExpectFits(menu->langError_txt->text, ru ? line.rus : line.eng);
    ExpectFits(menu->txt_SegmentID.get(), (ru ? "Кусочек" : "Piece") + std::string(" 12/12"));
    ExpectFits(menu->txt_Timer.get(), Timer::Format(60.f, 0));
    ExpectFits(menu->txt_SavedToPath.get(),
               Recorder::SavedPathText("~/Music/Talomir/S_20241231-125959 (12).wav"));
    MediaSaveResult failed;
    failed.folder = "/home/player/Music/Talomir";
    failed.error = ENOSPC;
    ExpectFits(menu->txt_SaveFailed.get(), failed.FailureMessage(ru));
    for (int error : {EACCES, ENOTDIR, EFBIG, EROFS}) {
        failed.error = error;
        ExpectFits(menu->txt_SaveFailed.get(), failed.FailureMessage(ru));
    }

    // The notices, with paths of a usual length.
    Text* notice = game_.controller->txt_Notice.get();
    ASSERT_NE(notice, nullptr);
    PrefsNotice n;
    n.file = "/home/player/.config/talomir/prefs.json";
    n.keptAs = "/home/player/.config/talomir/prefs.json.bad-12";
    for (PrefsNotice::Kind kind : {PrefsNotice::Kind::SetAside, PrefsNotice::Kind::LeftInPlace}) {
        n.kind = kind;
        ExpectFits(notice, GameController::NoticeText(n, ru));
    }
    n.kind = PrefsNotice::Kind::NotKept;
    for (int error : {ENOSPC, EACCES, ENOTDIR, EFBIG, EROFS, EDQUOT}) {
        n.error = error;
        ExpectFits(notice, GameController::NoticeText(n, ru));
    }
    ExpectFits(notice, GameController::RepairedSettingsText(ru));

    // The first-run guide's cards and its Next / Start.
    FirstRunGuide* guide = FirstRunGuide::main;
    ASSERT_NE(guide, nullptr);
    for (int k = 0; k < FirstRunGuide::kCards; ++k)
        ExpectFits(guide->txt_Card.get(), FirstRunGuide::CardText(k, ru));
    for (bool last : {false, true}) ExpectFits(guide->txt_Next.get(), FirstRunGuide::NextText(last, ru));
}

TEST_P(TextFit, TheToastsFitTheirCard) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    std::vector<std::string> toasts = {
        ru ? "Нажмите Backspace ещё раз, чтобы начать заново" : "Press Backspace again to start over",
        GameController::KeysText(ru)};
    // The audio devices' messages.
    for (const DeviceMessages::Text& message :
         {DeviceMessages::kMicrophoneLostKept, DeviceMessages::kMicrophoneLost,
          DeviceMessages::kMicrophoneBack, DeviceMessages::kSoundLost, DeviceMessages::kSoundBack,
          DeviceMessages::kNoSound})
        toasts.push_back(ru ? message.ru : message.en);
    // A file that is not taken as the original, with a name of some length, for every reason; and the
    // start of a long one.
    const std::string name = "recording-of-2026-03-15-1.wav";
    for (const AudioFileProblem problem :
         {AudioFileProblem::Missing, AudioFileProblem::Folder, AudioFileProblem::NotRegular,
          AudioFileProblem::Unreadable, AudioFileProblem::Empty, AudioFileProblem::NotAudio,
          AudioFileProblem::Rate, AudioFileProblem::Damaged, AudioFileProblem::Conversion})
        toasts.push_back(LangFile::RefusalText(name, problem, ru));
    toasts.push_back(LangFile::CutText(name, 60, ru));
    for (const std::string& text : toasts) {
        ToastMessage* toast = game_.menu->CreateToastMessage(text, {0, 0});
        ASSERT_NE(toast, nullptr);
        ExpectFits(toast->txt_Message, text);
    }
}

// The keys toast reads as the words say it, and wherever its lines break, each holds whole entries: a key
// never ends a line with what it does on the next, and no line starts with a separator.
TEST_P(TextFit, TheKeysToastNeverPartsAKeyFromItsAction) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    const std::string plain =
        ru ? "Пробел запись · Enter слушать · I повтор · ← → кусочки · S сохранить · Esc назад · F12 "
             "снимок экрана"
           : "Space record · Enter play · I your imitation · ← → pieces · S save · Esc back · F12 screenshot";
    const auto spaced = [](std::string s) {
        for (size_t at; (at = s.find("\u00a0")) != std::string::npos;) s.replace(at, 2, " ");
        return s;
    };
    const std::string text = GameController::KeysText(ru);
    EXPECT_EQ(spaced(text), plain);
    std::vector<std::string> entries;
    for (size_t from = 0;;) {
        const size_t dot = plain.find(" · ", from);
        entries.push_back(plain.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + std::string(" · ").size();
    }
    ToastMessage* toast = game_.menu->CreateToastMessage(text, {0, 0});
    ASSERT_NE(toast, nullptr);
    Text probe;
    probe.text = text;
    probe.fontSize = toast->txt_Message->fontSize;
    // The card's width and some narrower ones, as other fonts or sizes might break it.
    for (float width : {toast->txt_Message->rectTransform()->rect().width, 700.f, 500.f})
        for (const std::string& line : probe.Lines(width)) {
            std::string rest = spaced(line);
            // A line may end with the separator of its last entry, never start with one.
            if (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, " ·") == 0) rest.resize(rest.size() - 3);
            while (!rest.empty()) {
                const size_t dot = rest.find(" · ");
                const std::string entry = rest.substr(0, dot);
                EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end())
                    << "\"" << entry << "\" in the line \"" << spaced(line) << "\" at " << width;
                rest = dot == std::string::npos ? "" : rest.substr(dot + std::string(" · ").size());
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
