// Every step and every panel of the game, drawn at four window sizes (a small phone, the default portrait
// window, a wide low window and a full-HD landscape one) in both languages: no text drawn leaves its
// parent's rectangle or the window, no two texts overlap, and no text lies over a button it is not part
// of. A text hidden under an opaque card (a panel drawn over the round) is not on screen and does not
// count; a card that lets what lies behind read through makes those texts collide with the card's own.
//
// "Drawn" is the ink the real font (DejaVu Sans through SDL2_ttf) left in the text's raster, placed where
// the UI pass put its quad, so a raster wider than what the layout measured shows up as the player sees
// it. The window is opened at the largest size and resized under the offscreen driver; screenshots of
// every state go to e2e-screenshots/<test>/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameFixture.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/MediaSaver.h"
#include "platform/Prefs.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/EventPump.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDraw.h"
#include "scene/GameController.h"
#include "scene/SceneKit.h"
#include "ui/ButtonDropDown.h"
#include "ui/FirstRunGuide.h"
#include "ui/ToastMessage.h"
#include "util/Settings.h"

namespace {

using namespace e2etest;

struct WindowSize {
    int width, height;
};
constexpr WindowSize kSizes[] = {{320, 480}, {540, 960}, {1400, 500}, {1920, 1080}, {412, 915}};

// A round button's caption stands under its circle, outside the button's rectangle: for those the
// window and the other texts are the bounds. Keyed by the button's object.
const std::set<std::string> kCaptionUnderItsButton = {
    "Step0_Record", "Step1_PlaySegment", "Step1_RecordSolve", "Step1_PlayImitation", "Step1_Prev",
    "Step1_Next",   "Step3_PlaySolve",   "Step3_StartOver",   "Step4_PlayOriginal",  "Step4_Save",
};

// A box in screen pixels (origin bottom-left).
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    Box Meet(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool Inside(const Box& o, float slack) const {
        return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
    }
    std::string Show() const {
        return "(" + std::to_string(int(x0)) + "," + std::to_string(int(y0)) + ")-(" +
               std::to_string(int(x1)) + "," + std::to_string(int(y1)) + ")";
    }
};

// The part of a text's quad its glyphs cover (alpha past a faint edge), clipped as the quad is.
std::optional<Box> InkBox(const UIQuad& q) {
    const UIImageData& img = *q.image;
    int left = img.width, right = -1, top = img.height, bottom = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3] > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    // Corners: bottom-left, top-left, top-right, bottom-right; the image's first row is the top.
    const glm::vec2 bl = q.corners[0], tr = q.corners[2];
    const float sx = (tr.x - bl.x) / float(img.width), sy = (tr.y - bl.y) / float(img.height);
    Box b{bl.x + float(left) * sx, tr.y - float(bottom + 1) * sy, bl.x + float(right + 1) * sx,
          tr.y - float(top) * sy};
    if (q.clipped) b = b.Meet({q.clip.x, q.clip.y, q.clip.x + q.clip.width, q.clip.y + q.clip.height});
    if (b.Empty()) return std::nullopt;
    return b;
}

// An object's rectangle on the screen (world space of the overlay surface is screen space).
Box ScreenRect(GameObject* o) {
    auto* rt = o->GetComponent<RectTransform>();
    glm::vec3 c[4];
    rt->GetWorldCorners(c);
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Units between a panel card's top edge and the top of its first line's letters, at the least.
constexpr float kTitleRoom = 50.f;

// A card hides what lies behind it only when it lets nothing through: at 96 % a white text behind one
// still reads.
constexpr float kOpaque = 0.99f;

// How much of what lies behind a quad it lets through at a screen point, taken away: its colour's alpha
// times its image's there. Texts, textures and materials are not counted as covering.
float Opacity(const UIQuad& q, glm::vec2 p) {
    if (dynamic_cast<const Text*>(q.source) || q.texture || q.material) return 0.f;
    if (q.clipped &&
        (p.x < q.clip.x || p.y < q.clip.y || p.x > q.clip.x + q.clip.width || p.y > q.clip.y + q.clip.height))
        return 0.f;
    const glm::vec2 bl = q.corners[0], tr = q.corners[2];
    if (p.x < bl.x || p.x > tr.x || p.y < bl.y || p.y > tr.y || tr.x <= bl.x || tr.y <= bl.y) return 0.f;
    float a = q.color.a;
    if (q.image && q.image->width > 0 && q.image->height > 0) {
        const float u = q.uvMin.x + (p.x - bl.x) / (tr.x - bl.x) * (q.uvMax.x - q.uvMin.x);
        const float v = q.uvMin.y + (p.y - bl.y) / (tr.y - bl.y) * (q.uvMax.y - q.uvMin.y);
        const int x = std::clamp(int(u * float(q.image->width)), 0, q.image->width - 1);
        const int y = std::clamp(int((1.f - v) * float(q.image->height)), 0, q.image->height - 1);
        a *= q.image->Pixel(x, y).a;
    }
    return a;
}

std::string PathOf(const GameObject* o) {
    std::string path = o->name;
    for (GameObject* p = o->parent(); p && p->name != "Canvas"; p = p->parent()) path = p->name + "/" + path;
    return path;
}

class Layout : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    // The largest size first: the offscreen driver keeps the drawing surface it made at the start, and
    // every other size is drawn into its lower-left part.
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir layout", 1920, 1080, true);
        opened_ = window.opened;
        fontOk_ = window.text;
    }
    void SetUp() override {
        Locale::SetOverride(GetParam());
        ASSERT_TRUE(opened_);
        ASSERT_TRUE(ResizeTo({kWidth, kHeight}));
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Settings::ResetToInitialValues();
        Locale::SetOverride(std::nullopt);
    }
    std::string Language() const { return GetParam() == SystemLanguage::Russian ? "Russian" : "English"; }
    bool ru() const { return GetParam() == SystemLanguage::Russian; }

    static bool ResizeTo(WindowSize size) {
        SDL_SetWindowSize(Window::sdlWindow(), size.width, size.height);
        for (int i = 0; i < 200; ++i) {
            EventPump::Pump();
            if (Screen::width() == size.width && Screen::height() == size.height) return true;
            SDL_Delay(5);
        }
        return false;
    }

    // What breaks the rules in the frame drawn last, one line each.
    std::vector<std::string> Faults(const std::string& where) {
        const UIDrawList& list = UIRuntime::lastDrawList();
        const Box window{0.f, 0.f, float(Screen::width()), float(Screen::height())};
        struct Drawn {
            size_t index;
            const Text* text;
            Box ink;
        };
        std::vector<Drawn> texts;
        for (size_t i = 0; i < list.quads.size(); ++i) {
            const UIQuad& q = list.quads[i];
            const auto* text = dynamic_cast<const Text*>(q.source);
            if (!text || !q.image || q.color.a < 0.05f) continue;
            if (auto ink = InkBox(q)) texts.push_back({i, text, *ink});
        }
        // Whether every sample point of `box` lies under an opaque quad drawn after `from` and before `to`.
        auto covered = [&](const Box& box, size_t from, size_t to) {
            for (int sy = 0; sy < 5; ++sy)
                for (int sx = 0; sx < 5; ++sx) {
                    const glm::vec2 p{box.x0 + (box.x1 - box.x0) * (float(sx) + 0.5f) / 5.f,
                                      box.y0 + (box.y1 - box.y0) * (float(sy) + 0.5f) / 5.f};
                    bool under = false;
                    for (size_t k = from + 1; k < to && !under; ++k)
                        under = Opacity(list.quads[k], p) >= kOpaque;
                    if (!under) return false;
                }
            return true;
        };
        std::vector<Drawn> shown;
        for (const Drawn& d : texts)
            if (!covered(d.ink, d.index, list.quads.size())) shown.push_back(d);

        auto name = [](const Text* t) { return PathOf(t->gameObject()) + " \"" + t->text + "\""; };
        std::vector<std::string> faults;
        for (const Drawn& d : shown) {
            if (!d.ink.Inside(window, 1.f))
                faults.push_back(where + ": " + name(d.text) + " leaves the window: " + d.ink.Show());
            GameObject* parent = d.text->gameObject()->parent();
            if (!parent || !parent->GetComponent<RectTransform>() || parent->GetComponent<Canvas>()) continue;
            if (kCaptionUnderItsButton.count(parent->name)) continue;
            const Box rect = ScreenRect(parent);
            if (!d.ink.Inside(rect, 1.f))
                faults.push_back(where + ": " + name(d.text) + " leaves its parent " + parent->name + ": " +
                                 d.ink.Show() + " in " + rect.Show());
        }
        // A button's caption stays on one line (the button grows instead), and a text broken into lines
        // never leaves one short word alone on its last (a long one, as a file's path, may have to). A
        // text whose width a layout group sets (the donation panel's, words from its server) is left out.
        for (const Drawn& d : shown) {
            Text* text = const_cast<Text*>(d.text);
            if (!text->wrap || text->text.empty()) continue;
            const std::vector<std::string> lines = text->Lines();
            GameObject* parent = text->gameObject()->parent();
            if (lines.size() > 1 && parent && parent->GetComponent<MenuButton>() &&
                !kCaptionUnderItsButton.count(parent->name))
                faults.push_back(where + ": " + name(d.text) + " wraps inside its button");
            const auto* group = parent ? parent->GetComponent<VerticalLayoutGroup>() : nullptr;
            if (lines.size() > 1 && text->text.find('\n') == std::string::npos &&
                !(group && group->controlChildWidth) && lines.back().find(' ') == std::string::npos &&
                Utf8Length(lines.back()) <= 10)
                faults.push_back(where + ": " + name(d.text) + " leaves \"" + lines.back() +
                                 "\" alone on its last line");
        }
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b) {
                const Box meet = shown[a].ink.Meet(shown[b].ink);
                if (meet.x1 - meet.x0 <= 1.f || meet.y1 - meet.y0 <= 1.f) continue;
                if (covered(meet, shown[a].index, shown[b].index)) continue;
                faults.push_back(where + ": " + name(shown[a].text) + " and " + name(shown[b].text) +
                                 " overlap at " + meet.Show());
            }
        // No text lies over a button it is not part of (its face drawn before or after the text).
        for (size_t i = 0; i < list.quads.size(); ++i) {
            const UIQuad& q = list.quads[i];
            if (!q.source || dynamic_cast<const Text*>(q.source) || q.color.a < 0.05f) continue;
            GameObject* control = q.source->gameObject();
            if (!control->GetComponent<MenuButton>() && !control->GetComponent<Selectable>()) continue;
            const Box face = ScreenRect(control);
            for (const Drawn& d : shown) {
                bool own = false;
                for (GameObject* o = d.text->gameObject(); o && !own; o = o->parent()) own = o == control;
                if (own) continue;
                const Box meet = d.ink.Meet(face);
                if (meet.x1 - meet.x0 <= 1.f || meet.y1 - meet.y0 <= 1.f) continue;
                if (covered(meet, std::min(i, d.index), std::max(i, d.index))) continue;
                if (i > d.index && covered(meet, i, list.quads.size())) continue;
                faults.push_back(where + ": " + name(d.text) + " lies over the button " + PathOf(control) +
                                 " at " + meet.Show());
            }
        }
        return faults;
    }

    // Draws the screen as it stands at every size, checks it, takes a picture at three of them, and comes
    // back to the default size. `again`, when given, sets the state up anew at each size (what fades by
    // itself, as a toast).
    void CheckEverySize(const std::string& state, const std::function<void()>& again = {}) {
        for (const WindowSize size : kSizes) {
            ASSERT_TRUE(ResizeTo(size));
            if (again) again();
            Frames(3);
            const std::string where = state + " at " + std::to_string(size.width) + "x" +
                                      std::to_string(size.height) + " " + Language();
            for (const std::string& fault : Faults(where)) ADD_FAILURE() << fault;
            if ((size.width == 540 || size.width == 1920 || size.width == 412) &&
                !::testing::Test::HasFatalFailure())
                Shot(state + "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + "-" +
                     Language());
        }
        ASSERT_TRUE(ResizeTo({kWidth, kHeight}));
        Frames(2);
    }

    // Shows a panel, checks it at every size, and hides it again.
    void CheckPanel(const std::string& state, UI_LabelEasing* panel, const std::function<void()>& fill = {}) {
        ASSERT_NE(panel, nullptr) << state;
        if (fill) fill();
        panel->Show();
        ASSERT_TRUE(Until([&] { return !panel->isHided && !panel->inProcess; }, 3.f)) << state;
        Frames(1);
        // Its first line keeps the room from the card's top edge that a title needs.
        const Box card = ScreenRect(panel->gameObject());
        float top = card.y0;
        const UIDrawList& list = UIRuntime::lastDrawList();
        for (const UIQuad& q : list.quads) {
            const auto* text = dynamic_cast<const Text*>(q.source);
            if (!text || !q.image || q.color.a < 0.05f) continue;
            bool inside = false;
            for (GameObject* o = text->gameObject(); o && !inside; o = o->parent())
                inside = o == panel->gameObject();
            if (!inside) continue;
            if (auto ink = InkBox(q)) top = std::max(top, ink->y1);
        }
        EXPECT_GE((card.y1 - top) / Canvas::scaleFactor(), kTitleRoom)
            << state << ": its first line crowds the card's top";
        CheckEverySize(state);
        panel->Hide();
        ASSERT_TRUE(Until([&] { return panel->isHided && !panel->inProcess; }, 3.f)) << state;
    }

    // The original from a file of several words, so that the round has several pieces.
    void RecordOriginal() {
        Recorder* rec = game_.recorder;
        const fs::path words = testenv::FreshDir("words") / "words.wav";
        ASSERT_EQ(
            testenv::Shell("espeak-ng -s 130 -w '" + words.string() + "' 'one, two, three, four, five'"), 0);
        Drop(words);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        ASSERT_GE(rec->round().pieces.size(), 2u) << "a round of several pieces";
    }
    void Solve(int k) {
        Recorder* rec = game_.recorder;
        RecordWith(game_.menu->mBtn_Step1_RecordSolveSegment, 1.2f, "the solve " + std::to_string(k));
        ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
    }
};

TEST_P(Layout, NoTextLeavesItsParentOrTheWindowAndNoTwoOverlapOnAnyStepOrPanel) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));

    // The first screen and what may come over it.
    CheckEverySize("step0");
    CheckPanel("settings", menu->label_Settings.get());
    {
        // The drop-down open, with a device name too long for its button.
        ButtonDropDown* devices = menu->btn_DropDown_Devices.get();
        ASSERT_NE(devices, nullptr);
        menu->label_Settings->Show();
        ASSERT_TRUE(Until([&] { return Shown(menu->label_Settings); }, 3.f));
        devices->Clear();
        devices->Fill({"Built-in Audio Analog Stereo",
                       "USB PnP Sound Device, Analog Mono, the microphone of the webcam on the shelf"});
        devices->SetStateWithoutNotify(1);
        devices->Show();
        Frames(10);
        CheckEverySize("microphones");
        devices->Hide();
        Frames(10);
        menu->label_Settings->Hide();
        ASSERT_TRUE(
            Until([&] { return menu->label_Settings->isHided && !menu->label_Settings->inProcess; }, 3.f));
    }
    FirstRunGuide* guide = FirstRunGuide::main;
    ASSERT_NE(guide, nullptr);
    guide->Open();
    ASSERT_TRUE(Until([&] { return Shown(guide->panel); }, 3.f));
    for (int card = 0; card < FirstRunGuide::kCards; ++card) {
        if (card > 0) guide->NextCard();
        CheckEverySize("guide" + std::to_string(card + 1));
    }
    guide->Close();
    ASSERT_TRUE(Until([&] { return guide->panel->isHided && !guide->panel->inProcess; }, 3.f));
    CheckPanel("quit", menu->label_Exit.get(), [&] { menu->txt_ExitUnsaved->gameObject()->SetActive(true); });
    menu->txt_ExitUnsaved->gameObject()->SetActive(false);
    for (int line = 0; line < int(menu->langError_txt->lines.size()); ++line)
        CheckPanel("error" + std::to_string(line), menu->label_Error.get(), [&] { menu->ShowError(line); });
    CheckPanel("saved", menu->label_Saved.get(), [&] {
        menu->txt_SavedToPath->text = Recorder::SavedPathText("~/Music/Talomir/S_20241231-125959 (12).wav");
    });
    CheckPanel("save-failed", menu->label_SaveFailed.get(), [&] {
        MediaSaveResult failed;
        failed.folder = "/home/player/Music/Talomir";
        failed.error = ENOSPC;
        menu->txt_SaveFailed->text = failed.FailureMessage(ru());
    });
    CheckPanel("no-microphone", game_.controller->label_NoMicrophone.get());
    CheckPanel("notice", game_.controller->label_Notice.get(), [&] {
        PrefsNotice notice;
        notice.kind = PrefsNotice::Kind::SetAside;
        notice.file = "/home/player/.config/talomir/prefs.json";
        notice.keptAs = "/home/player/.config/talomir/prefs.json.bad-12";
        game_.controller->txt_Notice->text = GameController::NoticeText(notice, ru());
    });
    CheckPanel("permission", menu->label_PermissionMicrophone.get());
    RateThisApp* rate = RateThisApp::main;
    Donate* donate = Donate::main;
    ASSERT_TRUE(rate && donate);
    CheckPanel("rate", rate->lab_RateThisApp);
    CheckPanel("thanks", rate->lab_ThankForRating);
    CheckPanel("donation", donate->lab_DonateInfo, [&] {
        // What the donation information brings: a title, an appeal and the footer's buttons.
        donate->txt_Title->text = ru() ? "Поддержите игру" : "Support the game";
        donate->txt_Appeal->text =
            ru() ? "Talomir бесплатна и без рекламы. Если она вам нравится, помогите ей."
                 : "Talomir is free and has no ads. If you enjoy it, help it grow.";
        donate->rt_footer->gameObject()->SetActive(true);
    });
    // A toast stays where it was made: each size gets its own.
    auto dropToasts = [&] {
        for (const auto& root : scene_.roots())
            for (ToastMessage* t : root->GetComponentsInChildren<ToastMessage>(true))
                Destroy(t->gameObject());
        Frames(1);
    };
    CheckEverySize("keys", [&] {
        dropToasts();
        menu->CreateToastMessage(GameController::KeysText(ru()),
                                 Globals::canvas->SurfaceToScreen(Menu::kToastAt));
    });
    // The toasts go when they have faded; the next state starts without them.
    Seconds(2.f);
    CheckEverySize("toast", [&] {
        dropToasts();
        menu->TellScreenshot("/home/player/Pictures/Talomir 2027-01-02 07-30-00.png");
    });
    Seconds(2.f);

    // A round of several pieces, each step as the player meets it.
    RecordOriginal();
    CheckEverySize("step1");
    Solve(0);
    CheckEverySize("step1-solved");
    CheckPanel("start-over", menu->label_StartOver.get());
    for (int k = 1; k < int(rec->round().pieces.size()); ++k) {
        ASSERT_EQ(rec->round().piece, k);
        Solve(k);
    }
    ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    CheckEverySize("step2");
    Click(menu->label_Step2_Complete->gameObject(), "put together");
    ASSERT_TRUE(Until([&] { return SettledAt(3); }));
    CheckEverySize("step3");
    Click(menu->mBtn_Step3_PlaySolve, "play the result");
    ASSERT_TRUE(Until([&] { return SettledAt(4) && !rec->isPlayState; }, 40.f));
    Seconds(1.5f);  // the buttons' move
    CheckEverySize("step4");
    CheckPanel("save", menu->label_Save.get());
}

// The settings card's controls (the rows' buttons, the slider, Save, Defaults, Back, Donate, How to play)
// keep room between one another and to the card's edge, with the Donate button shown and without it.
TEST_P(Layout, TheSettingsCardKeepsRoomBetweenItsRowsAndButtons) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    constexpr float kRoom = 24.f;  // UI units
    GameObject* card = game_.menu->label_Settings->gameObject();
    const UIRect cardRect = card->GetComponent<RectTransform>()->rect();
    for (bool donate : {false, true}) {
        SCOPED_TRACE(donate ? "with Donate" : "without Donate");
        ASSERT_NE(Donate::main, nullptr);
        Donate::main->OnDonateButtonState.Invoke(donate);  // as the donation information does
        struct Control {
            std::string name;
            Box box;  // in the card's space
        };
        std::vector<Control> controls;
        for (int i = 0; i < card->childCount(); ++i) {
            GameObject* o = card->GetChild(i);
            if (!o->activeSelf() || !(o->GetComponent<MenuButton>() || o->GetComponent<Selectable>()))
                continue;
            auto* rt = o->GetComponent<RectTransform>();
            const UIRect r = rt->rect();
            const glm::vec2 at = rt->anchoredPosition();
            controls.push_back(
                {o->name, {at.x + r.x, at.y + r.y, at.x + r.x + r.width, at.y + r.y + r.height}});
        }
        ASSERT_GE(controls.size(), 10u) << "the card's controls were found";
        const Box inner{cardRect.x + kRoom, cardRect.y + kRoom, cardRect.x + cardRect.width - kRoom,
                        cardRect.y + cardRect.height - kRoom};
        for (size_t a = 0; a < controls.size(); ++a) {
            EXPECT_TRUE(controls[a].box.Inside(inner, 0.f))
                << controls[a].name << " " << controls[a].box.Show() << " too near the card's edge "
                << inner.Show();
            for (size_t b = a + 1; b < controls.size(); ++b) {
                const Box& p = controls[a].box;
                const Box& q = controls[b].box;
                const float apartX = std::max(p.x0 - q.x1, q.x0 - p.x1);
                const float apartY = std::max(p.y0 - q.y1, q.y0 - p.y1);
                EXPECT_TRUE(apartX >= kRoom || apartY >= kRoom)
                    << controls[a].name << " " << p.Show() << " and " << controls[b].name << " " << q.Show()
                    << " are " << std::max(apartX, apartY) << " units apart";
            }
        }
    }
}

// A caption longer than its rounded button has room for stays on one line inside it, cut with "…".
TEST_P(Layout, ACaptionTooLongForItsButtonIsCutInsideIt) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    const scenekit::ButtonLook look{.size = {300.f, 110.f},
                                    .glyphs = {"✓"},
                                    .glyphSize = 56.f,
                                    .en = "Put every piece together now",
                                    .ru = "Соберите все кусочки вместе"};
    MenuButton* button = scenekit::MakeButton(scene_, game_.canvas->gameObject(), "Long", {0.f, 200.f}, look);
    auto* caption = button->gameObject()->FindChild("Long_Caption")->GetComponent<Text>();
    const std::vector<std::string> lines = caption->Lines();
    ASSERT_EQ(lines.size(), 1u) << caption->text;
    EXPECT_NE(lines[0].find("\u2026"), std::string::npos) << lines[0];
    for (const WindowSize size : kSizes) {
        ASSERT_TRUE(ResizeTo(size));
        Frames(2);
        for (const std::string& fault :
             Faults(std::to_string(size.width) + "x" + std::to_string(size.height)))
            if (fault.find("Long") != std::string::npos) ADD_FAILURE() << fault;
    }
}

TEST_P(Layout, AToastMadeInTheFrameOfAResizeStandsWhereTheNewSizePutsIt) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    Menu* menu = game_.menu;
    for (const WindowSize size : {WindowSize{1920, 1080}, WindowSize{320, 480}, WindowSize{1400, 500}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // The window's new size is in force, but no frame has been drawn at it yet.
        ASSERT_TRUE(ResizeTo(size));
        ToastMessage* toast = menu->Toast("Saved", "Сохранено", 5.f);
        ASSERT_NE(toast, nullptr);
        Frames(2);
        const Box box = ScreenRect(toast->gameObject());
        const glm::vec2 want = Globals::canvas->SurfaceToScreen(Menu::kToastAt);
        // It rises by a tenth of its height as it fades.
        const float slack = 0.15f * (box.y1 - box.y0);
        EXPECT_NEAR((box.x0 + box.x1) * 0.5f, want.x, 2.f);
        EXPECT_NEAR((box.y0 + box.y1) * 0.5f, want.y, slack);
        Destroy(toast->gameObject());
    }
    ASSERT_TRUE(ResizeTo({kWidth, kHeight}));
}

INSTANTIATE_TEST_SUITE_P(Languages, Layout,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
