// A small screen on the real renderer (SDL offscreen driver, Mesa's software GL): a MenuButton, a label
// that slides in with its hider, a drop-down with three entries, an English and a Russian text. The
// frame is read back and checked by properties; a real mouse click goes through SDL's event queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Input.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "support/OffscreenWindow.h"
#include "ui/ButtonDropDown.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"

namespace {

// Half of a 1080 by 1920 surface, so one UI unit is half a pixel in the pixel positions worked out
// below.
constexpr int kWidth = 540, kHeight = 960;
const glm::vec4 kSky{29 / 255.f, 42 / 255.f, 92 / 255.f, 1};

// One window serves the whole suite, while each test gets its own scene, loaded in SetUp and torn
// down afterwards. Every scene frame leaves a picture in frame_, which the tests sample by pixel.
// Input takes the long way round: PushMouse queues an SDL event and the next scene frame picks it
// up.
class UiScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir UI test", kWidth, kHeight, true);
        // Only records the outcome; SetUp asserts on it, so that each test reports a missing GL
        // context or font itself.
        opened_ = window.opened;
        fontOk_ = window.text;
    }
    static void TearDownTestSuite() { testenv::CloseOffscreenWindow(); }

    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        ASSERT_TRUE(fontOk_) << "DejaVu Sans could not be opened";
        Input::Reset();
        Canvas::SetScreenSize({0, 0});  // follow the window
        Canvas::SetRenderBackend(nullptr);
        // The event pump first, so the UI sees this frame's events.
        Window::AttachTo(scene_);
        // The capture goes to the front of the present handlers so that it reads the finished
        // picture before the others run. After a buffer swap GL leaves the back buffer's content
        // undefined.
        scene_.slots.present.insert(scene_.slots.present.begin(),
                                    [this] { frame_ = ScreenCapture::CaptureAsTexture(); });
        scene_.Load([this](Scene& s) { Build(s); });
        // Has to follow Load, because canvas_ is assigned inside Build.
        Globals::canvas = canvas_;
    }
    // GoogleTest calls this even when an assertion in SetUp fails, so the scene may not have been
    // loaded at this point.
    void TearDown() override {
        scene_.Teardown();
        Globals::canvas = nullptr;
    }

    // Both anchors are the parent's centre, so `at` counts from there and `size` is the full size,
    // whatever the parent measures.
    GameObject* Rect(Scene& s, const std::string& name, GameObject* parent, glm::vec2 at, glm::vec2 size) {
        GameObject* o = s.CreateObject(name, parent);
        o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
        return o;
    }
    Text* Label(Scene& s, const std::string& name, GameObject* parent, glm::vec2 at, glm::vec2 size,
                const std::string& str) {
        auto* t = Rect(s, name, parent, at, size)->AddComponent<Text>();
        t->text = str;
        t->fontSize = 64;
        t->alignment = TextAnchor::MiddleCenter;
        return t;
    }

    // The layout keeps the parts apart: the panel covers y from -300 to 300, the texts lie at 650
    // and 800 and the button at -700. The tests can therefore click the button's place, or look at
    // the sky, without touching the panel.
    void Build(Scene& s) {
        auto* cam = s.CreateObject("Main Camera")->AddComponent<Camera>();
        cam->backgroundColor = kSky;
        GameObject* c = s.CreateObject("Canvas");
        canvas_ = c->AddComponent<Canvas>();
        english_ = Label(s, "english", c, {0, 800}, {900, 120}, "Record");
        russian_ = Label(s, "russian", c, {0, 650}, {900, 120}, "Запись");

        GameObject* b = Rect(s, "button", c, {-300, -700}, {300, 160});
        auto* img = b->AddComponent<Image>();
        img->sprite = Sprite::RoundedRect(24, 2, 0.12f, 0.4f);
        img->type = Image::Type::Sliced;
        button_ = b->AddComponent<MenuButton>();
        MenuButton::Transition t;
        t.targetGraphic.push_back(img);
        button_->transitions.push_back(t);
        button_->OnClick.AddListener([this] { ++clicks_; });

        GameObject* panel = Rect(s, "panel", c, {0, 0}, {800, 600});
        auto* card = panel->AddComponent<Image>();
        card->sprite = Sprite::RoundedRect(32);
        card->type = Image::Type::Sliced;
        card->color = {0x15 / 255.f, 0x1D / 255.f, 0x3F / 255.f, 0.96f};
        label_ = panel->AddComponent<UI_LabelEasing>();
        // This hider is what dims the screen and takes the clicks outside the panel in the tests.
        // The label starts hidden, so a test has to call Show before either happens.
        label_->createLabelHider = true;
        label_->isHided = true;
        label_->hidedPosition = {0, -80};
        // The tests run 0.5 s after Show, so that this slide is over before they look at pixels or
        // send input.
        label_->showDuration = 0.35f;
        label_->hideDuration = 0.2f;
        label_->ShowFunction = EaseFunction::OutBack;

        GameObject* dd = Rect(s, "DropDown", panel, {0, 200}, {600, 90});
        auto* ddImg = dd->AddComponent<Image>();
        ddImg->color = {1, 1, 1, 0.12f};
        auto* ddButton = dd->AddComponent<Button>();
        ddButton->targetGraphic = ddImg;
        mainText_ = Label(s, "Text", dd, {0, 0}, {600, 90}, "Microphone");
        mainText_->fontSize = 44;
        mainText_->rectTransform()->Fill();
        dropDown_ = dd->AddComponent<ButtonDropDown>();
        dropDown_->txt_BtnMain = mainText_;
    }

    // Runs frames standing for `seconds`.
    void Run(float seconds) {
        // Any positive time runs at least one frame. 0.05 s asks for three, and rounding in the
        // running sum can add one more.
        for (float t = 0; t < seconds; t += 1.f / 60.f) scene_.Frame(1.f / 60.f);
    }

    // Where a surface point (UI units from the centre) lies in window units (origin top-left).
    SDL_Point WindowPoint(glm::vec2 surface) {
        glm::vec2 px = canvas_->SurfaceToScreen(surface);
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(Window::sdlWindow(), &ww, &wh);
        SDL_GL_GetDrawableSize(Window::sdlWindow(), &dw, &dh);
        // Canvas pixels count up from the bottom and SDL's mouse counts down from the top, so y is
        // flipped. The ratio of window to drawable size matters on high-density displays, where
        // the two differ. With equal sizes (-300, -700) becomes pixel (120, 130) and then window
        // point (120, 830).
        return {int(px.x * float(ww) / float(dw)), int((float(dh) - px.y) * float(wh) / float(dh))};
    }
    // Only queues the event; nothing reacts until a scene frame runs. The assertion leaves this
    // helper alone on failure, not the calling test.
    void PushMouse(Uint32 type, SDL_Point p) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(Window::sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = p.x;
        e.button.y = p.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Pixels of a text's rectangle in the last frame that are much brighter than the darkest one there.
    struct Region {
        int bright = 0, total = 0;
        glm::vec4 darkest{1.f};
    };
    // Needs a captured frame and an upright rectangle that lies inside it. Corner 0 is the bottom
    // left and corner 2 the top right, and one pixel is left out along the border to avoid blended
    // edges. A 900 by 120 text is 450 by 60 pixels, so about 448 by 58 are examined.
    Region Look(RectTransform* rt) {
        glm::vec3 c[4];
        rt->GetWorldCorners(c);
        Region r;
        for (int y = int(c[0].y) + 1; y < int(c[2].y) - 1; ++y)
            for (int x = int(c[0].x) + 1; x < int(c[2].x) - 1; ++x) {
                glm::vec4 p = frame_->GetPixel(x, y);
                ++r.total;
                if (p.r + p.g + p.b < r.darkest.r + r.darkest.g + r.darkest.b) r.darkest = p;
                // A pixel is bright when red, green and blue all pass the fixed limit of 0.4; the
                // darkest pixel found does not enter into it.
                if (p.r > 0.4f && p.g > 0.4f && p.b > 0.4f) ++r.bright;
            }
        return r;
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static inline bool opened_ = false;
    static inline bool fontOk_ = false;
    Scene scene_;
    // Null until the first frame is presented, then replaced by every later one.
    std::shared_ptr<Texture2D> frame_;
    // This and the component pointers below belong to the scene and are valid only until its
    // Teardown.
    Canvas* canvas_ = nullptr;
    Text *english_ = nullptr, *russian_ = nullptr, *mainText_ = nullptr;
    MenuButton* button_ = nullptr;
    UI_LabelEasing* label_ = nullptr;
    ButtonDropDown* dropDown_ = nullptr;
    int clicks_ = 0;
};

TEST_F(UiScreen, RealMouseClickThroughSdlsQueueFiresTheButton) {
    Run(0.1f);
    SDL_Point p = WindowPoint({-300, -700});
    PushMouse(SDL_MOUSEBUTTONDOWN, p);
    // Lets a frame see the button held down before the release is queued.
    Run(0.05f);
    PushMouse(SDL_MOUSEBUTTONUP, p);
    Run(0.05f);
    EXPECT_EQ(clicks_, 1);
    // Elsewhere: nothing.
    SDL_Point off = WindowPoint({300, -700});
    // The button spans x from -450 to -150, so 300 is well outside it.
    PushMouse(SDL_MOUSEBUTTONDOWN, off);
    PushMouse(SDL_MOUSEBUTTONUP, off);
    Run(0.05f);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(UiScreen, TextsDrawTheirGlyphsAndTheShownLabelsHiderTintsTheRest) {
    dropDown_->Fill({"Default", "USB microphone", "Headset"});
    label_->Show();
    // Longer than the 0.35 s slide, so the panel is at rest when the drop-down opens inside it.
    Run(0.5f);
    dropDown_->Show();
    Run(0.2f);
    ASSERT_TRUE(frame_);
    // The fixed pixel positions below assume this width.
    ASSERT_EQ(frame_->width(), kWidth);
    // To look at the frame: TALOMIR_UI_SCREENSHOT=/tmp/ui.png
    if (const char* path = std::getenv("TALOMIR_UI_SCREENSHOT"))
        Png::WriteReplacing(path, Png::Encode(*frame_));

    // Glyphs inside the English and Russian rectangles: some bright pixels, but far from all.
    for (Text* t : {english_, russian_, mainText_, dropDown_->list_Elements[2].text}) {
        // Entry 2 is the third string given to Fill, so the list must hold at least three.
        Region r = Look(t->rectTransform());
        EXPECT_GT(r.bright, r.total / 100) << t->gameObject()->name << ": no glyphs drawn";
        EXPECT_LT(r.bright, r.total / 2) << t->gameObject()->name << ": a block, not glyphs";
    }
    // The sky outside the label is dimmed by the hider's tint (0.121 grey at 60 % over #1D2A5C).
    glm::vec4 expected = kSky * (1.f - 0.604f) + glm::vec4(0.121f) * 0.604f;
    // All three points are clear of the panel, which covers x from 70 to 470 and y from 330 to 630
    // in pixels, and of the button and the texts.
    for (glm::ivec2 at :
         {glm::ivec2(5, 5), glm::ivec2(kWidth - 5, kHeight / 2), glm::ivec2(kWidth / 2, 60)}) {
        glm::vec4 p = frame_->GetPixel(at.x, at.y);
        // Blue carries this check: the tint takes it from 0.361 to about 0.216. Red only goes from
        // 0.114 to 0.118, which is inside the tolerance either way.
        EXPECT_NEAR(p.b, expected.b, 0.03f) << at.x << "," << at.y;
        EXPECT_NEAR(p.r, expected.r, 0.03f) << at.x << "," << at.y;
    }
    // The label's card is drawn above the hider: its colour, not the tint.
    glm::vec2 inside = canvas_->SurfaceToScreen({-350, -250});
    glm::vec4 card = frame_->GetPixel(int(inside.x), int(inside.y));
    // The card's blue is 0.247 and the bare tint's is 0.216, a gap of 0.031. A wider tolerance
    // than 0.03 would let this pass with no card drawn.
    EXPECT_NEAR(card.b, 0x3F / 255.f, 0.03f);

    // The button sits under the hider: a real click there hides the label, not the button.
    SDL_Point p = WindowPoint({-300, -700});
    PushMouse(SDL_MOUSEBUTTONDOWN, p);
    PushMouse(SDL_MOUSEBUTTONUP, p);
    Run(0.05f);
    // The counter belongs to this test's own fixture object, so zero means that the button did not
    // fire at all.
    EXPECT_EQ(clicks_, 0);
    EXPECT_TRUE(label_->isHided);
}

// The keys reach the game as Input's key codes (the game controller reads them there), F12 among them:
// the browser build and the desktop take the screenshot through the same key.
TEST_F(UiScreen, KeysAndTypedTextArriveThroughSdlsQueue) {
    for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_F12, SDLK_F1, SDLK_m}) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = SDL_GetWindowID(Window::sdlWindow());
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "1,5");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    scene_.Frame(1.f / 60.f);
    for (KeyCode key : {KeyCode::Escape, KeyCode::F12, KeyCode::F1, KeyCode::M})
        EXPECT_TRUE(Input::GetKeyDown(key)) << int(key);
    EXPECT_EQ(Input::inputString(), "1,5");
}

}  // namespace
