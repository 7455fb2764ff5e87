// Sections, in order: the builder's helpers; the sky, the band and the top bar; step 0; steps 1 and 2;
// steps 3 and 4; the timer and the recorder's debug texts; the panels (error, quit, start-over, save,
// permissions, settings), the blur overlay, the toast template and the outreach panels; GameScene::Build,
// which builds them in order and wires the presenter.
#include "scene/GameScene.h"

#include <cstdlib>

#include <glm/glm.hpp>

#include "display/BandOverlay.h"
#include "display/BlurEffect.h"
#include "display/SegmentLine.h"
#include "display/Sky.h"
#include "display/Spectre.h"
#include "dsp/FilterData.h"
#include "outreach/BarDonationInfo.h"
#include "outreach/Donate.h"
#include "outreach/OutreachPanels.h"
#include "outreach/RateThisApp.h"
#include "platform/AudioSource.h"
#include "platform/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/web/WebPage.h"
#include "recording/Recorder.h"
#include "recording/Timer.h"
#include "scene/BrowserButtons.h"
#include "scene/FirstRunGuideBuild.h"
#include "scene/GameController.h"
#include "scene/RoundPresenter.h"
#include "scene/SceneKit.h"
#include "storage/PermissionManager.h"
#include "ui/BalancedLines.h"
#include "ui/ButtonDropDown.h"
#include "ui/ColorScheme.h"
#include "ui/FirstRunGuide.h"
#include "ui/GameSounds.h"
#include "ui/Lang.h"
#include "ui/LangError.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/ObjectTemplates.h"
#include "ui/ScoreStars.h"
#include "ui/ToastMessage.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"
#include "util/Settings.h"

using namespace scenekit;

namespace {

// Rows of the lower half (from the surface's centre).
constexpr float kTipY = -80.f;
constexpr float kCounterY = -300.f;
constexpr float kButtonRowY = -520.f;
constexpr float kBottomRowY = -770.f;
// The final view's bottom row, a little lower: clear of the captions under the result and original buttons.
constexpr float kFinalRowY = -790.f;
// The lower-middle place of the panels.
constexpr glm::vec2 kPanelAt{0.f, -330.f};

// What the builders share while the scene is made.
struct Builder {
    Scene& s;
    const GameSceneOptions& options;
    GameScene& out;
    GameObject* canvas = nullptr;
    Menu* menu = nullptr;
    // The labels of the six sets, in order.
    std::vector<UI_LabelEasing*> sets[6];
    UI_LabelEasing* resultTip = nullptr;
    MenuButton* saveButton = nullptr;
    MenuButton* saveOriginal = nullptr;
    MenuButton* saveResult = nullptr;
    Donate* donate = nullptr;
    RateThisApp* rate = nullptr;
};

// The first object named `name` under `root` (depth first), or null.
GameObject* FindDescendant(GameObject* root, const std::string& name) {
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* child = root->GetChild(i);
        if (child->name == name) return child;
        if (GameObject* found = FindDescendant(child, name)) return found;
    }
    return nullptr;
}

// The button must be set and must already carry its label, which plain MakeButton does not show to
// be the case: the settings button gets its own through AddStepLabel first.
UI_LabelEasing* LabelOf(const Ref<MenuButton>& b) {
    return b->gameObject()->GetComponent<UI_LabelEasing>();
}

// --- The sky, the band, the top bar ------------------------------------------------------------------

void BuildBackground(Builder& b) {
    // The night sky behind everything, top #0B1026 to bottom #1D2A5C: the UI is drawn over the 3D view, so
    // the sky is a camera of its own, drawn first (display/Sky.h).
    auto* scheme = b.s.CreateObject("ColorScheme")->AddComponent<ColorScheme>();
    Sky::Build(b.s, scheme->color_BackgroundBottom, scheme->color_BackgroundTop);
}

void BuildBand(Builder& b) {
    // The camera draws the track over the sky into the band; the menu lays the band out with the tips.
    b.out.view = TrackView::Build(b.s, {0.f, 0.5f, 1.f, 0.4f}, glm::vec4(0.f));
    // The sky's clear has left the depth cleared too: the track's camera clears nothing.
    b.out.view.camera->clearFlags = CameraClearFlags::Nothing;
    b.menu->mainCamera = b.out.view.camera;

    // A faint pixel grid with scanlines over the band.
    Image* image = BuildBandOverlay(b.s, b.canvas);
    b.menu->img_Pixelizer = image;
}

void BuildTopBar(Builder& b) {
    GameObject* bar = b.s.CreateObject("TopBar", b.canvas);
    auto* rt = bar->AddComponent<RectTransform>();
    rt->SetAnchors({0.f, 1.f}, {1.f, 1.f});
    rt->SetPivot({0.5f, 1.f});
    rt->SetAnchoredPosition({0.f, 0.f});
    rt->SetSizeDelta({0.f, Menu::kTopBarHeight});
    auto* image = bar->AddComponent<Image>();
    image->color = {0x0B / 255.f, 0x10 / 255.f, 0x26 / 255.f, 0.85f};
    image->raycastTarget = false;
    b.menu->img_TopBar = image;
    // At the bar's left edge, however wide the window.
    Text* title = AddText(b.s, bar, "Title", {0.f, 0.f}, {620.f, 120.f}, 72.f, "TALOMIR", "TALOMIR",
                          TextAnchor::MiddleLeft, kCyan);
    title->wrap = false;
    title->rectTransform()->Place({0.f, 0.5f}, {0.f, 0.5f}, {56.f, 0.f}, {620.f, 120.f});
    // A thin line under the bar.
    GameObject* line = Node(b.s, bar, "Line", {0.f, -95.f}, {0.f, 2.f});
    line->GetComponent<RectTransform>()->SetAnchors({0.f, 0.5f}, {1.f, 0.5f});
    line->AddComponent<Image>()->color = {1.f, 1.f, 1.f, 0.12f};
}

// --- Step 0 ---------------------------------------------------------------------------------------------

Text* Tip(Builder& b, const std::string& name, const std::string& en, const std::string& ru, bool shown) {
    Text* tip = AddText(b.s, b.canvas, name, {0.f, kTipY}, {900.f, 130.f}, kTipSize, en, ru,
                        TextAnchor::MiddleCenter, kSoftBlue);
    tip->gameObject()->AddComponent<BalancedLines>();
    AddStepLabel(tip->gameObject(), {0.f, kTipY}, shown);
    b.menu->txt_Tips.push_back(tip);
    return tip;
}

void BuildStep0(Builder& b) {
    Menu* m = b.menu;
    Text* tip = Tip(b, "Tip0", "Press ● and say a short phrase", "Нажмите ● и скажите короткую фразу", true);
    const ButtonLook settings{.round = true, .size = {150.f, 150.f}, .glyphs = {"⚙"}, .glyphSize = 80.f};
    // In the top bar at its right edge, however wide the window (anchored to the top right corner).
    const glm::vec2 at{-116.f, -96.f};
    m->mBtn_Step0_Settings = MakeButton(b.s, b.canvas, "Step0_Settings", at, settings);
    // Here y -96 is half of the bar's 192 units, which centres the button in the bar. With 150
    // units of width, x -116 leaves 41 units to the window's right edge.
    m->mBtn_Step0_Settings->gameObject()->GetComponent<RectTransform>()->Place({1.f, 1.f}, {0.5f, 0.5f}, at,
                                                                               settings.size);
    AddStepLabel(m->mBtn_Step0_Settings->gameObject(), at, true);
    // label_Settings is still null at this point. The listener reads it through the menu at click
    // time, after BuildSettingsPanel has set it, so the pointer must not be captured here instead.
    m->mBtn_Step0_Settings->OnClick.AddListener([m] {
        if (m->label_Settings) m->label_Settings->Show();
    });
    // The two glyphs are the two states of the toggle, idle first and running second; the other
    // play and record buttons follow the same order.
    const ButtonLook record{.round = true,
                            .size = {240.f, 240.f},
                            .glyphs = {"●", "■"},
                            .glyphColor = {1.f, 0.36f, 0.45f, 1.f},
                            .glyphSize = 110.f,
                            .en = "Record",
                            .ru = "Запись"};
    m->mBtn_Step0_Record = MakeStepButton(b.s, b.canvas, "Step0_Record", {0.f, kButtonRowY}, record, true);
    b.sets[0] = {LabelOf(m->mBtn_Step0_Settings), LabelOf(m->mBtn_Step0_Record)};
    // The tip goes to the front, so that it stands first here as it does in the other sets that
    // have one.
    b.sets[0].insert(b.sets[0].begin(), tip->gameObject()->GetComponent<UI_LabelEasing>());
}

// --- Steps 1 and 2 --------------------------------------------------------------------------------------

void BuildSegmentCounter(Builder& b, UI_LabelEasing*& panelLabel) {
    Menu* m = b.menu;
    GameObject* panel = Node(b.s, b.canvas, "SegmentCounter", {0.f, kCounterY}, {560.f, 130.f});
    // The label is handed back through the reference because the counter has no field of its own
    // in the menu, and BuildStep1 needs it for set 1.
    panelLabel = AddStepLabel(panel, {0.f, kCounterY});
    m->txt_SegmentID = AddText(b.s, panel, "SegmentID", {0.f, 24.f}, {560.f, 60.f}, 44.f, "Piece", "Кусочек",
                               TextAnchor::MiddleCenter, kWhite);
    GameObject* line = Node(b.s, panel, "SegmentLine", {0.f, -36.f}, {520.f, 28.f});
    auto* image = line->AddComponent<Image>();
    m->mat_SegmentLine = SegmentLine::CreateMaterial();
    image->material = m->mat_SegmentLine;
    image->raycastTarget = false;
}

void BuildStep1(Builder& b) {
    Menu* m = b.menu;
    Text* tip = Tip(b, "Tip1", "Listen to the reversed piece ▶, then repeat it ● as closely as you can",
                    "Послушайте перевёрнутый кусочек ▶ и повторите его ● как можно точнее", false);
    UI_LabelEasing* counter = nullptr;
    BuildSegmentCounter(b, counter);
    const ButtonLook play{.round = true,
                          .size = {220.f, 220.f},
                          .glyphs = {"▶", "■"},
                          .glyphSize = 96.f,
                          .en = "Play",
                          .ru = "Слушать"};
    m->mBtn_Step1_PlaySegment =
        MakeStepButton(b.s, b.canvas, "Step1_PlaySegment", {-190.f, kButtonRowY}, play);
    const ButtonLook record{.round = true,
                            .size = {220.f, 220.f},
                            .glyphs = {"●", "■"},
                            .glyphColor = {1.f, 0.36f, 0.45f, 1.f},
                            .glyphSize = 100.f,
                            .en = "Record",
                            .ru = "Запись"};
    m->mBtn_Step1_RecordSolveSegment =
        MakeStepButton(b.s, b.canvas, "Step1_RecordSolve", {190.f, kButtonRowY}, record);
    // The player's own imitation of the current piece, heard again: under Play, at the left.
    const ButtonLook imitation{.round = true,
                               .size = {130.f, 130.f},
                               .glyphs = {"♪", "■"},
                               .glyphColor = {1.f, 0.31f, 0.64f, 1.f},
                               .glyphSize = 64.f,
                               .en = "Imitation",
                               .ru = "Повтор"};
    m->mBtn_Step1_PlayImitation =
        MakeStepButton(b.s, b.canvas, "Step1_PlayImitation", {-400.f, kBottomRowY}, imitation);
    if (GameObject* caption =
            m->mBtn_Step1_PlayImitation->gameObject()->FindChild("Step1_PlayImitation_Caption"))
        if (auto* rt = caption->GetComponent<RectTransform>()) rt->SetSizeDelta({260.f, rt->sizeDelta().y});
    b.sets[1] = {tip->gameObject()->GetComponent<UI_LabelEasing>(), counter,
                 LabelOf(m->mBtn_Step1_PlaySegment), LabelOf(m->mBtn_Step1_RecordSolveSegment),
                 LabelOf(m->mBtn_Step1_PlayImitation)};

    const ButtonLook prev{.round = true,
                          .size = {130.f, 130.f},
                          .glyphs = {"◀"},
                          .glyphSize = 60.f,
                          .en = "Previous",
                          .ru = "Назад"};
    m->mBtn_Step1_PrevSegment = MakeStepButton(b.s, b.canvas, "Step1_Prev", {-400.f, kCounterY + 10.f}, prev);
    ButtonLook next = prev;
    next.glyphs = {"▶"};
    next.en = "Next";
    next.ru = "Далее";
    m->mBtn_Step1_NextSegment = MakeStepButton(b.s, b.canvas, "Step1_Next", {400.f, kCounterY + 10.f}, next);
    const ButtonLook over{
        .size = {360.f, 110.f}, .glyphs = {"↺"}, .glyphSize = 56.f, .en = "Start over", .ru = "Заново"};
    MenuButton* startOver = MakeStepButton(b.s, b.canvas, "Step1_StartOver", {0.f, kBottomRowY}, over);
    m->label_Step1_StartOver = LabelOf(startOver);
    startOver->OnClick.AddListener([m] { m->AskStartOver(); });
    b.sets[2] = {LabelOf(m->mBtn_Step1_PrevSegment), LabelOf(m->mBtn_Step1_NextSegment), LabelOf(startOver)};
}

void BuildStep2(Builder& b) {
    Menu* m = b.menu;
    Text* tip = Tip(b, "Tip2", "Every piece is done. Put them together!",
                    "Все кусочки готовы. Соберите их вместе!", false);
    // Put together is the wider: its caption stands on one line.
    const ButtonLook back{
        .size = {280.f, 130.f}, .glyphs = {"◀"}, .glyphSize = 56.f, .en = "Back", .ru = "Назад"};
    MenuButton* backButton = MakeStepButton(b.s, b.canvas, "Step2_Back", {-240.f, kButtonRowY}, back);
    const ButtonLook complete{
        .size = {440.f, 130.f}, .glyphs = {"✓"}, .glyphSize = 60.f, .en = "Put together", .ru = "Собрать"};
    MenuButton* completeButton =
        MakeStepButton(b.s, b.canvas, "Step2_Complete", {170.f, kButtonRowY}, complete);
    m->label_Step2_Back = LabelOf(backButton);
    m->label_Step2_Complete = LabelOf(completeButton);
    b.sets[3] = {tip->gameObject()->GetComponent<UI_LabelEasing>(), m->label_Step2_Back.get(),
                 m->label_Step2_Complete.get()};
}

// --- Steps 3 and 4 --------------------------------------------------------------------------------------

void BuildStep3(Builder& b) {
    Menu* m = b.menu;
    Text* tip = Tip(b, "Tip3", "Listen to your phrase, turned the right way round",
                    "Послушайте свою фразу, перевёрнутую обратно", false);
    const ButtonLook play{.round = true,
                          .size = {240.f, 240.f},
                          .glyphs = {"▶", "■"},
                          .glyphColor = kPink,
                          .glyphSize = 104.f,
                          .en = "Result",
                          .ru = "Результат"};
    m->mBtn_Step3_PlaySolve = MakeStepButton(b.s, b.canvas, "Step3_PlaySolve", {0.f, kButtonRowY}, play);
    // Round, so that it and the save button fit side by side after the button move (x -133 and 133).
    const ButtonLook over{.round = true,
                          .size = {140.f, 140.f},
                          .glyphs = {"↺"},
                          .glyphSize = 64.f,
                          .en = "Start over",
                          .ru = "Заново"};
    m->mBtn_Step3_StartOver = MakeStepButton(b.s, b.canvas, "Step3_StartOver", {0.f, kFinalRowY}, over);
    m->label_Step3_StartOver = LabelOf(m->mBtn_Step3_StartOver);
    m->mBtn_Step3_StartOver->OnClick.AddListener([m] { m->AskStartOver(); });
    b.sets[4] = {tip->gameObject()->GetComponent<UI_LabelEasing>(), LabelOf(m->mBtn_Step3_PlaySolve),
                 m->label_Step3_StartOver.get()};
}

void BuildStep4(Builder& b) {
    Menu* m = b.menu;
    Text* tip = Tip(b, "Tip4", "Compare it with the original, or save either of them",
                    "Сравните с оригиналом или сохраните любую из записей", false);
    const ButtonLook original{.round = true,
                              .size = {200.f, 200.f},
                              .glyphs = {"▶", "■"},
                              .glyphColor = kCyan,
                              .glyphSize = 88.f,
                              .en = "Original",
                              .ru = "Оригинал"};
    // Under the result button once it has moved up (the button move puts it at y -275), halfway between
    // its caption and the final row.
    m->mBtn_Step4_PlayOriginal =
        MakeStepButton(b.s, b.canvas, "Step4_PlayOriginal", {0.f, kButtonRowY - 30.f}, original);
    const ButtonLook save{.round = true,
                          .size = {140.f, 140.f},
                          .glyphs = {"⬇"},
                          .glyphSize = 64.f,
                          .en = "Save",
                          .ru = "Сохранить"};
    MenuButton* saveButton = MakeStepButton(b.s, b.canvas, "Step4_Save", {133.f, kFinalRowY}, save);
    b.saveButton = saveButton;
    saveButton->OnClick.AddListener([m] {
        if (m->label_Save) m->label_Save->Show();
    });
    // The step-3 tip stays in its set through step 4; the controller hides it when this one shows.
    b.resultTip = b.sets[4][0];
    b.sets[5] = {tip->gameObject()->GetComponent<UI_LabelEasing>(), LabelOf(m->mBtn_Step4_PlayOriginal),
                 LabelOf(saveButton)};
}

// --- The timer and the recorder's debug texts -------------------------------------------------------------

Timer* BuildTimer(Builder& b) {
    GameObject* o = b.s.CreateObject("Timer", b.canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors({0.5f, 1.f}, {0.5f, 1.f});
    rt->SetPivot({0.5f, 0.5f});
    // The text is 80 high around -284, so it starts 244 units below the top edge, 52 below the
    // 192-unit bar.
    rt->SetAnchoredPosition({0.f, -284.f});
    rt->SetSizeDelta({640.f, 80.f});
    auto* text = o->AddComponent<Text>();
    text->fontSize = 56.f;
    text->alignment = TextAnchor::MiddleCenter;
    text->wrap = false;
    text->color = kWhite;
    text->raycastTarget = false;
    b.menu->txt_Timer = text;
    // The Text is added first, because Timer::Awake looks for it on this same object and would
    // have nothing to write to.
    return o->AddComponent<Timer>();
}

// Called only when options.development is set. In other runs the recorder's two texts and its
// threshold field are not assigned here, so code that uses them cannot count on them.
void BuildDebugTexts(Builder& b, Recorder* recorder) {
    Text* position = AddText(b.s, b.canvas, "Debug_MicPosition", {-300.f, 700.f}, {440.f, 44.f}, 30.f, "", "",
                             TextAnchor::MiddleLeft, {1.f, 1.f, 1.f, 0.6f});
    Text* latency = AddText(b.s, b.canvas, "Debug_MicLatency", {-300.f, 656.f}, {440.f, 44.f}, 30.f, "", "",
                            TextAnchor::MiddleLeft, {1.f, 1.f, 1.f, 0.6f});
    recorder->txt_micPosition = position;
    recorder->txt_micLatency = latency;
    GameObject* field = Node(b.s, b.canvas, "Debug_Threshold", {360.f, 680.f}, {240.f, 60.f});
    field->AddComponent<Image>()->color = {1.f, 1.f, 1.f, 0.12f};
    Text* fieldText = AddText(b.s, field, "Text", {0.f, 0.f}, {220.f, 56.f}, 32.f, "", "");
    auto* input = field->AddComponent<InputField>();
    input->textComponent = fieldText;
    recorder->input_Threshold = input;
    input->onEndEdit.AddListener([recorder](const std::string&) { recorder->SetDebugParam(); });
}

// --- Panels ------------------------------------------------------------------------------------------------

UI_LabelEasing* MessagePanel(Builder& b, const std::string& name, const std::string& en,
                             const std::string& ru, Text** textOut = nullptr, float height = 460.f) {
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, name, kPanelAt, {900.f, height});
    GameObject* o = panel->gameObject();
    Text* text = AddText(b.s, o, "Text", {0.f, 60.f}, {800.f, height - 200.f}, kPanelTextSize, en, ru,
                         TextAnchor::MiddleCenter, kWhite);
    text->gameObject()->AddComponent<BalancedLines>();
    if (textOut) *textOut = text;
    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, o, "OK", {0.f, -height * 0.5f + 90.f}, {300.f, 110.f}, "OK", "OK", [self] {
        if (self) self->Hide();
    });
    return panel;
}

void BuildErrorPanel(Builder& b) {
    Menu* m = b.menu;
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, "Error", kPanelAt, {900.f, 520.f});
    GameObject* o = panel->gameObject();
    Text* text = AddText(b.s, o, "Text", {0.f, 70.f}, {800.f, 300.f}, kPanelTextSize, "", "",
                         TextAnchor::MiddleCenter, kWhite);
    text->gameObject()->AddComponent<BalancedLines>();
    auto* errors = text->gameObject()->AddComponent<LangError>();
    errors->lines = {
        {"The recording is too short, or nothing usable was found in it. Speak a little longer and try "
         "again.",
         "Запись слишком короткая или в ней ничего не найдено. Говорите чуть дольше и попробуйте ещё раз."},
        {"The recording is silent. Check the microphone in the settings.",
         "Запись беззвучна. Проверьте микрофон в настройках."},
        {"Something went wrong. Let's start over.", "Что-то пошло не так. Начнём заново."},
        {"The file is silent: there is no sound in it to play with. Try another file.",
         "Файл беззвучен: в нём нет звука для игры. Попробуйте другой файл."},
        {"The file is too short, or nothing usable was found in it. Try a file with a longer phrase.",
         "Файл слишком короткий или в нём ничего не найдено. Попробуйте файл с фразой подлиннее."},
    };
    errors->text = text;
    m->label_Error = panel;
    m->langError_txt = errors;
    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, o, "OK", {0.f, -170.f}, {300.f, 110.f}, "OK", "OK", [m, errors, self] {
        m->ErrorAction(errors);
        if (self) self->Hide();
    });
}

void BuildExitPanel(Builder& b) {
    Menu* m = b.menu;
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, "Exit", kPanelAt, {900.f, 480.f});
    GameObject* o = panel->gameObject();
    AddText(b.s, o, "Title", {0.f, 130.f}, {800.f, 100.f}, kTitleSize, "Quit Talomir?", "Выйти из игры?");
    m->txt_ExitUnsaved =
        AddText(b.s, o, "Unsaved", {0.f, 40.f}, {800.f, 70.f}, kPanelTextSize, "Your result is not saved.",
                "Ваш результат не сохранён.", TextAnchor::MiddleCenter, kSoftBlue);
    m->txt_ExitUnsaved->gameObject()->SetActive(false);
    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, o, "Quit", {-200.f, -120.f}, {340.f, 120.f}, "Quit", "Выйти", [m] { m->Quit(); });
    MakePanelButton(b.s, o, "Stay", {200.f, -120.f}, {340.f, 120.f}, "Stay", "Остаться", [self] {
        if (self) self->Hide();
    });
    m->label_Exit = panel;
}

// The question before a start-over that would lose imitations.
void BuildStartOverPanel(Builder& b) {
    Menu* m = b.menu;
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, "StartOverQuestion", kPanelAt, {900.f, 480.f});
    GameObject* o = panel->gameObject();
    AddText(b.s, o, "Title", {0.f, 130.f}, {800.f, 100.f}, kTitleSize, "Start over?", "Начать заново?");
    AddText(b.s, o, "Text", {0.f, 40.f}, {800.f, 70.f}, kPanelTextSize,
            "This round's imitations will be lost.", "Повторы этого раунда пропадут.",
            TextAnchor::MiddleCenter, kSoftBlue);
    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, o, "Yes", {-200.f, -120.f}, {340.f, 120.f}, "Yes", "Да", [m, self] {
        if (self) self->Hide();
        m->StartOver();
    });
    MakePanelButton(b.s, o, "No", {200.f, -120.f}, {340.f, 120.f}, "No", "Нет", [self] {
        if (self) self->Hide();
    });
    m->label_StartOver = panel;
}

void BuildSavePanels(Builder& b, Recorder* recorder) {
    Menu* m = b.menu;
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, "Save", kPanelAt, {900.f, 560.f});
    GameObject* o = panel->gameObject();
    AddText(b.s, o, "Title", {0.f, 170.f}, {800.f, 100.f}, kTitleSize, "Save a recording",
            "Сохранить запись");
    Ref<Recorder> rec(recorder);
    b.saveOriginal =
        MakePanelButton(b.s, o, "Original", {-200.f, 20.f}, {360.f, 120.f}, "Original", "Оригинал", [rec] {
            if (rec) rec->SaveSound(true);
        });
    b.saveResult =
        MakePanelButton(b.s, o, "Result", {200.f, 20.f}, {360.f, 120.f}, "Result", "Результат", [rec] {
            if (rec) rec->SaveSound(false);
        });
    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, o, "Cancel", {0.f, -170.f}, {340.f, 110.f}, "Cancel", "Отмена", [self] {
        if (self) self->Hide();
    });
    m->label_Save = panel;

    UI_LabelEasing* saved = MakePanel(b.s, b.canvas, "Saved", kPanelAt, {900.f, 560.f});
    GameObject* so = saved->gameObject();
    // In a browser the file is a download, whose folder the page does not know: the panel names the file.
    if (WebPage::InPage())
        AddText(b.s, so, "Title", {0.f, 190.f}, {800.f, 80.f}, kTitleSize, "Downloaded", "Скачано");
    else
        AddText(b.s, so, "Title", {0.f, 190.f}, {800.f, 80.f}, kTitleSize, "Saved to", "Сохранено в");
    m->txt_SavedToPath = AddText(b.s, so, "Path", {0.f, 30.f}, {820.f, 200.f}, 40.f, "", "",
                                 TextAnchor::MiddleCenter, kSoftBlue);
    Ref<UI_LabelEasing> savedSelf(saved);
    MakePanelButton(b.s, so, "OK", {0.f, -190.f}, {300.f, 110.f}, "OK", "OK", [savedSelf] {
        if (savedSelf) savedSelf->Hide();
    });
    m->label_Saved = saved;

    Text* failedText = nullptr;
    m->label_SaveFailed = MessagePanel(b, "SaveFailed", "", "", &failedText, 560.f);
    m->txt_SaveFailed = failedText;
}

void BuildPermissionPanels(Builder& b, GameController* controller) {
    b.menu->label_PermissionMicrophone =
        MessagePanel(b, "PermissionMicrophone",
                     "Talomir needs a microphone. Connect one or allow access, then start the game again.",
                     "Игре нужен микрофон. Подключите его или разрешите доступ и запустите игру снова.");
    // A browser's page has no command line, and its microphone may be refused at the prompt.
    controller->label_NoMicrophone =
        WebPage::InPage()
            ? MessagePanel(b, "NoMicrophone",
                           "No microphone. Connect one and allow this page to use it, then reload the page.",
                           "Нет микрофона. Подключите его и разрешите странице доступ к нему, затем "
                           "обновите страницу.")
            : MessagePanel(
                  b, "NoMicrophone",
                  "No microphone found. Connect one, or start the game with --mic-file to play from a file.",
                  "Микрофон не найден. Подключите его или запустите игру с --mic-file, чтобы играть с "
                  "файлом.");
    Text* noticeText = nullptr;
    // Tall enough for the longest notice with its two paths.
    controller->label_Notice = MessagePanel(b, "Notice", "", "", &noticeText, 620.f);
    controller->txt_Notice = noticeText;
}

// A settings row's caption at the left of the card.
void RowCaption(Builder& b, GameObject* card, float y, const std::string& en, const std::string& ru) {
    // The object's name is made from the English caption, and BuildSettingsPanel finds two rows by
    // that name. Changing their English text here alone would leave those rows at the narrow
    // width, without an error. A width of 420 around -190 puts the left edge at -400, in line with
    // the 800-unit rows.
    AddText(b.s, card, "Caption_" + en, {-190.f, y}, {420.f, 70.f}, kPanelTextSize, en, ru,
            TextAnchor::MiddleLeft, kSoftBlue);
}

MenuButton* CheckBox(Builder& b, GameObject* card, const std::string& name, float y) {
    // State 0 is the empty box and state 1 the tick. At x 352 a 96-unit box ends at 400, the right
    // edge of the 800-unit rows.
    const ButtonLook look{.size = {96.f, 96.f}, .glyphs = {"", "✓"}, .glyphColor = kCyan, .glyphSize = 64.f};
    MenuButton* box = MakeButton(b.s, card, name, {352.f, y}, look);
    box->unblock = true;
    return box;
}

void BuildSettingsPanel(Builder& b) {
    Menu* m = b.menu;
    // The card reaches from just under the top bar nearly to the foot of the screen: its rows 120 units
    // apart (controls of 96 and a gap), then Save and Defaults, Back (beside Donate while it shows) and
    // the guide's "How to play", each with at least 24 units to what lies above and below.
    UI_LabelEasing* panel = MakePanel(b.s, b.canvas, "Settings", {0.f, -10.f}, {900.f, 1500.f});
    GameObject* card = panel->gameObject();
    m->label_Settings = panel;
    AddText(b.s, card, "Title", {0.f, 660.f}, {800.f, 100.f}, kTitleSize, "Settings", "Настройки");

    // The microphone and its level line.
    AddText(b.s, card, "Caption_Microphone", {0.f, 550.f}, {800.f, 60.f}, kPanelTextSize, "Microphone",
            "Микрофон", TextAnchor::MiddleLeft, kSoftBlue);
    GameObject* dd = Node(b.s, card, "Devices", {0.f, 465.f}, {800.f, 96.f});
    auto* ddImage = dd->AddComponent<Image>();
    ddImage->sprite = Sprite::RoundedRect(24, 3, 0.3f, 1.f);
    ddImage->type = Image::Type::Sliced;
    ddImage->color = {1.f, 1.f, 1.f, 0.4f};
    auto* ddButton = dd->AddComponent<Button>();
    ddButton->targetGraphic = ddImage;
    Text* ddText =
        AddText(b.s, dd, "Text", {0.f, 0.f}, {760.f, 90.f}, 40.f, "", "", TextAnchor::MiddleCenter);
    ddText->wrap = false;
    ddText->ellipsis = true;
    auto* dropDown = dd->AddComponent<ButtonDropDown>();
    dropDown->txt_BtnMain = ddText;
    // The open list covers the rows under it: a card of its own, not the button's translucent fill.
    dropDown->PaintList(Sprite::RoundedRect(24), kCard);
    ddButton->onClick.AddListener([dropDown] { dropDown->ShowHide(); });
    dropDown->onChangeState.AddListener([m, dropDown] { m->ChangeMicDevice(dropDown); });
    m->btn_DropDown_Devices = dropDown;
    GameObject* lineBack = Node(b.s, card, "MicLineBack", {0.f, 388.f}, {800.f, 14.f});
    lineBack->AddComponent<Image>()->color = {1.f, 1.f, 1.f, 0.08f};
    GameObject* line = b.s.CreateObject("MicLine", card);
    line->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.f, 0.5f}, {-400.f, 388.f}, {800.f, 14.f});
    auto* lineImage = line->AddComponent<Image>();
    lineImage->raycastTarget = false;
    m->img_MicLine = lineImage;

    // The piece length: a slider of whole steps 4..12 (quarter seconds) and its value.
    RowCaption(b, card, 300.f, "Piece length", "Длина кусочка");
    Text* value = AddText(b.s, card, "SegmentLengthValue", {300.f, 300.f}, {200.f, 70.f}, kPanelTextSize,
                          " s", " с", TextAnchor::MiddleRight, kWhite);
    m->txt_SegmentLengthValue = value;
    GameObject* sl = Node(b.s, card, "SegmentLength", {0.f, 220.f}, {800.f, 60.f});
    auto* slBack = sl->AddComponent<Image>();
    slBack->sprite = Sprite::RoundedRect(12);
    slBack->type = Image::Type::Sliced;
    slBack->color = {1.f, 1.f, 1.f, 0.12f};
    GameObject* fill = b.s.CreateObject("Fill", sl);
    auto* fillRt = fill->AddComponent<RectTransform>();
    fillRt->Fill();
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->sprite = Sprite::RoundedRect(12);
    fillImage->type = Image::Type::Sliced;
    fillImage->color = {kCyan.r, kCyan.g, kCyan.b, 0.55f};
    fillImage->raycastTarget = false;
    // The knob slides in the track less half its width at each end, so that it stays inside the track.
    constexpr float kKnob = 72.f;
    GameObject* handleArea = b.s.CreateObject("HandleArea", sl);
    auto* areaRt = handleArea->AddComponent<RectTransform>();
    areaRt->Fill();
    areaRt->SetOffsetMin({kKnob * 0.5f, 0.f});
    areaRt->SetOffsetMax({-kKnob * 0.5f, 0.f});
    GameObject* handle = b.s.CreateObject("Handle", handleArea);
    auto* handleRt = handle->AddComponent<RectTransform>();
    handleRt->Place({0.f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {kKnob, kKnob});
    auto* handleImage = handle->AddComponent<Image>();
    handleImage->sprite = Sprite::Circle(128);
    handleImage->raycastTarget = false;
    auto* slider = sl->AddComponent<Slider>();
    slider->minValue = 4.f;
    slider->maxValue = 12.f;
    slider->wholeNumbers = true;
    slider->fillRect = fillRt;
    slider->handleRect = handleRt;
    slider->targetGraphic = handleImage;
    slider->onValueChanged.AddListener([m](float) { m->SliderSetSegmentLength(); });
    m->sli_SegmentLength = slider;

    // Click or hold.
    RowCaption(b, card, 110.f, "Recording", "Запись");
    const ButtonLook mode{.size = {330.f, 96.f}, .glyphs = {"", ""}};
    MenuButton* modeButton = MakeButton(b.s, card, "RecordMode", {235.f, 110.f}, mode);
    modeButton->unblock = true;
    // The two states' captions: 0 hold, 1 click.
    for (int k = 0; k < 2; ++k) {
        Text* t = modeButton->multiStateObjects[size_t(k)]->GetComponent<Text>();
        auto* lang = t->gameObject()->AddComponent<Lang>();
        lang->eng = k == 0 ? "Hold" : "Click";
        lang->rus = k == 0 ? "Удержанием" : "Нажатием";
        t->fontSize = 40.f;
        t->rectTransform()->SetSizeDelta({310.f, 90.f});
    }
    m->mBtn_Settings_RecordButton = modeButton;

    RowCaption(b, card, -10.f, "Even out the volume", "Выравнивать громкость");
    m->mBtn_Settings_Normalize_CheckBox = CheckBox(b, card, "Normalize", -10.f);
    RowCaption(b, card, -130.f, "Show tips", "Показывать подсказки");
    m->mBtn_Settings_Tips_CheckBox = CheckBox(b, card, "Tips", -130.f);
    // The captions of the check-box rows are wider than the others.
    for (const char* name : {"Caption_Even out the volume", "Caption_Show tips"})
        if (GameObject* c = card->FindChild(name)) {
            auto* rt = c->GetComponent<RectTransform>();
            rt->SetAnchoredPosition({-80.f, rt->anchoredPosition().y});
            rt->SetSizeDelta({640.f, 80.f});
        }

    Ref<UI_LabelEasing> self(panel);
    MakePanelButton(b.s, card, "Save", {-200.f, -385.f}, {360.f, 110.f}, "Save", "Сохранить", [m, self] {
        m->SaveSettings();
        m->SetRecordButtonsType(Settings::recordClick);
        m->SetTipsState(Settings::showTips);
        if (self) self->Hide();
    });
    MakePanelButton(b.s, card, "Defaults", {200.f, -385.f}, {360.f, 110.f}, "Defaults", "По умолчанию",
                    [m] { m->SetSettingsToDefaults(); });
    MakePanelButton(b.s, card, "Back", {0.f, -520.f}, {360.f, 110.f}, "Back", "Назад", [self] {
        if (self) self->Hide();
    });
    // The donation entry comes with the donation client, which shows it when its information arrived.
    MenuButton* donate =
        MakePanelButton(b.s, card, "Donate", {-200.f, -520.f}, {360.f, 110.f}, "Donate", "Поддержать", {});
    donate->gameObject()->SetActive(false);
    m->mBtn_Settings_Donate = donate;

    // The game's sounds on or off: a check-box row under the others.
    RowCaption(b, card, -250.f, "Sounds", "Звуки");
    m->mBtn_Settings_Sounds_CheckBox = CheckBox(b, card, "Sounds", -250.f);
    if (GameObject* c = card->FindChild("Caption_Sounds")) {
        auto* rt = c->GetComponent<RectTransform>();
        rt->SetAnchoredPosition({-80.f, rt->anchoredPosition().y});
        rt->SetSizeDelta({640.f, 80.f});
    }
}

// The screen blur overlay over everything, placed switched off: nothing in the round starts it yet.
void BuildBlurOverlay(Builder& b) {
    GameObject* o = b.s.CreateObject("BlurOverlay", b.canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->coverSurface = true;
    auto* image = o->AddComponent<RawImage>();
    image->raycastTarget = false;
    auto* blur = o->AddComponent<BlurEffect>();
    blur->rawImage = image;
    blur->rt = rt;
    b.out.controller->blurEffect = Ref<BlurEffect>(blur);
    o->SetActive(false);
}

ObjectTemplates* BuildToastTemplate(Builder& b) {
    auto* data = b.s.CreateObject("Data")->AddComponent<ObjectTemplates>();
    data->pfb_ToastMessage.name = "ToastMessage";
    data->pfb_ToastMessage.build = [](Scene& s, GameObject* parent) {
        GameObject* o = s.CreateObject("ToastMessage", parent);
        o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {900.f, 180.f});
        auto* card = o->AddComponent<Image>();
        card->sprite = Sprite::RoundedRect(36);
        card->type = Image::Type::Sliced;
        card->color = kCard;
        card->raycastTarget = false;
        auto* toast = o->AddComponent<ToastMessage>();
        toast->txt_Message = AddText(s, o, "Message", {0.f, 0.f}, {860.f, 170.f}, 40.f, "", "");
        return o;
    };
    return data;
}

// The donation panel and the rate prompt, above every other panel, and their ties to the menu. Donate is
// made before RateThisApp, so its start-up loads "NextDonateShow" before the rate prompt's may move it.
void BuildOutreach(Builder& b, ObjectTemplates* data) {
    Donate* donate = b.s.CreateObject("Donate", b.canvas)->AddComponent<Donate>();
    RateThisApp* rate = b.s.CreateObject("RateThisApp", b.canvas)->AddComponent<RateThisApp>();
    rate->url = RateThisApp::StorePageSetting();
    b.donate = donate;
    b.rate = rate;
    OutreachPanels::SetBarTemplates(data);
    OutreachPanels::BuildDonationPanel(b.s, b.canvas, donate);
    OutreachPanels::BuildRatePrompt(b.s, b.canvas, rate);
    for (UI_LabelEasing* panel : {donate->lab_DonateInfo, rate->lab_RateThisApp, rate->lab_ThankForRating})
        if (panel) b.out.controller->panels.push_back(Ref<UI_LabelEasing>(panel));

    Ref<Menu> menu(b.menu);
    BarDonationInfo::createToastMessage = [menu](const std::string& text, glm::vec3 at) -> ToastMessage* {
        return menu ? menu->CreateToastMessage(text, {at.x, at.y}) : nullptr;
    };
    // The settings screen's Donate button shows only while an accepted reply stands behind it.
    // Back stands in the middle of its row alone and beside Donate while Donate shows.
    GameObject* backObject =
        b.menu->label_Settings ? b.menu->label_Settings->gameObject()->FindChild("Back") : nullptr;
    Ref<RectTransform> back(backObject ? backObject->GetComponent<RectTransform>() : nullptr);
    donate->OnDonateButtonState.AddListener([menu, back](bool on) {
        if (menu && menu->mBtn_Settings_Donate) menu->mBtn_Settings_Donate->gameObject()->SetActive(on);
        if (back) back->SetAnchoredPosition({on ? 200.f : 0.f, back->anchoredPosition().y});
    });
    Ref<Donate> self(donate);
    if (MenuButton* button = b.menu->mBtn_Settings_Donate.get())
        button->OnClick.AddListener([self] {
            if (self) self->ShowPanel();
        });
}

}  // namespace

bool GameScene::DevelopmentBuild() {
    // When the variable is set it decides alone: "1" means true and any other text, an empty one
    // included, means false. The kind of build counts only when the variable is not set.
    if (const char* v = std::getenv("TALOMIR_DEVELOPMENT")) return std::string(v) == "1";
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

GameScene GameScene::Build(Scene& s, const GameSceneOptions& options) {
    GameScene out;
    // The start-up step first: it fills Settings and counts the run before any other component reads them.
    s.CreateObject("Globals")->AddComponent<Globals>();
    GameObject* canvasObject = s.CreateObject("Canvas");
    out.canvas = canvasObject->AddComponent<Canvas>();
    s.CreateObject("PermissionManager")->AddComponent<PermissionManager>();
    Builder b{s, options, out, canvasObject, nullptr, {}, nullptr, nullptr, nullptr, nullptr};

    BuildBackground(b);
    GameObject* menuObject = s.CreateObject("Menu", canvasObject);
    b.menu = out.menu = menuObject->AddComponent<Menu>();
    BuildBand(b);
    BuildTopBar(b);
    BrowserButtons::Build(s, canvasObject);
    // The timer before the recorder: the recorder's automatic stops read its value of the same frame.
    out.timer = BuildTimer(b);
    BuildStep0(b);
    BuildStep1(b);
    BuildStep2(b);
    BuildStep3(b);
    BuildStep4(b);

    GameObject* audio = s.CreateObject("Audio");
    out.player = audio->AddComponent<AudioSource>();
    GameObject* recorderObject = s.CreateObject("Recorder");
    Recorder* recorder = out.recorder = recorderObject->AddComponent<Recorder>();
    recorder->aSrc = out.player;
    recorder->filterData = recorderObject->AddComponent<FilterData>();
    recorder->debug = options.development;
    if (options.development) BuildDebugTexts(b, recorder);
    // The score of every imitation: stars over the solves' strips and beside the counter, and at the final
    // view the round's total in the lower part of the band, under the strips (the result button moves up
    // into the counter's place at step 4). Made before the panels, so that a panel covers the stars.
    ScoreStarsSetup score;
    score.canvas = out.canvas;
    score.trackCamera = out.view.camera;
    score.spectre = out.view.spectre;
    score.counterText = b.menu->txt_SegmentID.get();
    score.round = recorder->roundSource();
    score.totalPosition = {0.f, 130.f};
    // The rows over the strips are made as solves come: on a layer of their own made now, so that they
    // stay under the panels and their dimming layer rather than on the top of the canvas.
    GameObject* scoreLayer = s.CreateObject("ScoreLayer", canvasObject);
    scoreLayer->AddComponent<RectTransform>()->Fill();
    score.stripParent = scoreLayer;
    ScoreStars* scoreStars = BuildScoreStars(s, score);
    out.controller = s.CreateObject("GameController")->AddComponent<GameController>();
    out.controller->label_ResultTip = b.resultTip;
    out.controller->originalFile = options.originalFile;

    // The panels above the screens, in the order they may cover one another.
    BuildErrorPanel(b);
    BuildSavePanels(b, recorder);
    BuildPermissionPanels(b, out.controller);
    BuildSettingsPanel(b);
    FirstRunGuide* guide = BuildFirstRunGuide(s, canvasObject, b.menu->label_Settings.get());
    BuildStartOverPanel(b);
    // A browser's page is closed by the browser: no quit prompt (Escape then does nothing at the menu).
    if (!WebPage::InPage()) BuildExitPanel(b);
    BuildBlurOverlay(b);
    ObjectTemplates* data = BuildToastTemplate(b);
    BuildOutreach(b, data);
    GameController* controller = out.controller;
    controller->mBtn_Step4_Save = b.saveButton;
    controller->mBtn_Save_Original = b.saveOriginal;
    controller->mBtn_Save_Result = b.saveResult;
    for (const Ref<UI_LabelEasing>& panel :
         {Ref<UI_LabelEasing>(b.menu->label_Settings), b.menu->label_Error, b.menu->label_Exit,
          b.menu->label_Save, b.menu->label_Saved, b.menu->label_SaveFailed,
          b.menu->label_PermissionMicrophone, controller->label_NoMicrophone, controller->label_Notice,
          b.menu->label_StartOver, guide->panel})
        controller->panels.push_back(panel);
    // The panels' keys, topmost first: the outreach panels, the quit prompt, the start-over question,
    // then the message panels (their OK closes them).
    {
        auto button = [](UI_LabelEasing* panel, const std::string& name) -> Ref<MenuButton> {
            GameObject* o = panel ? FindDescendant(panel->gameObject(), name) : nullptr;
            return Ref<MenuButton>(o ? o->GetComponent<MenuButton>() : nullptr);
        };
        Menu* m = b.menu;
        RateThisApp* rate = b.rate;
        Donate* donate = b.donate;
        auto& keys = controller->panelKeys;
        if (rate) {
            keys.push_back({rate->lab_ThankForRating, button(rate->lab_ThankForRating, "OK"), {}});
            keys.push_back({rate->lab_RateThisApp, button(rate->lab_RateThisApp, "Rate"),
                            button(rate->lab_RateThisApp, "Later")});
        }
        if (donate)
            keys.push_back({donate->lab_DonateInfo, button(donate->lab_DonateInfo, "Close"),
                            button(donate->lab_DonateInfo, "Close")});
        keys.push_back(
            {m->label_Exit, button(m->label_Exit.get(), "Quit"), button(m->label_Exit.get(), "Stay"), false});
        keys.push_back({m->label_StartOver, button(m->label_StartOver.get(), "Yes"),
                        button(m->label_StartOver.get(), "No"), false});
        keys.push_back(
            {guide->panel, button(guide->panel.get(), "Next"), button(guide->panel.get(), "Skip")});
        for (UI_LabelEasing* panel : {m->label_Saved.get(), m->label_SaveFailed.get(), m->label_Error.get(),
                                      controller->label_Notice.get(), controller->label_NoMicrophone.get(),
                                      m->label_PermissionMicrophone.get()})
            keys.push_back({Ref<UI_LabelEasing>(panel), button(panel, "OK"), {}});
    }

    // The round on the screens: the menu, the track view, the camera and the panels follow the recorder.
    RoundPresenter::Bind(*recorder, b.menu);

    // A screenshot the player took with F12 is told with where it went.
    ScreenCapture::onTakenByKey = [menu = Ref<Menu>(b.menu)](const std::string& path) {
        if (menu) menu->TellScreenshot(path);
    };

    // The microphone's comings and goings, told on screen.
    Ref<GameController> ctl(controller);
    recorder->onMicrophoneLost.AddListener([ctl](bool kept) {
        if (ctl) ctl->OnMicrophoneLost(kept);
    });
    recorder->onMicrophoneBack.AddListener([ctl] {
        if (ctl) ctl->OnMicrophoneBack();
    });
    recorder->onRecordWithoutMicrophone.AddListener([ctl] {
        if (ctl) ctl->OnRecordWithoutMicrophone();
    });

    // The bindings of the step buttons to the recording flow.
    Menu* m = b.menu;
    Ref<Recorder> rec(recorder);
    auto bind = [](MenuButton* button, std::function<void()> action) {
        button->OnClick.AddListener(action);
        button->OnClickMultiState.assign(
            button->multiStateObjects.empty() ? 1 : button->multiStateObjects.size(), {});
        for (auto& list : button->OnClickMultiState) list.AddListener(action);
    };
    // The record buttons: both states of a toggle (click) and press and release (hold) start and stop.
    for (MenuButton* button : {m->mBtn_Step0_Record.get(), m->mBtn_Step1_RecordSolveSegment.get()}) {
        const bool original = button == m->mBtn_Step0_Record.get();
        auto action = [rec, original] {
            if (!rec) return;
            if (original)
                rec->RecordOriginal_StartStop();
            else
                rec->RecordSolve_StartStop();
        };
        bind(button, action);
        button->OnPointerDown.AddListener(action);
        button->OnPointerUp.AddListener(action);
    }
    // The play buttons: ▶ plays, and ■ (captioned Stop while it plays) stops.
    auto bindPlay = [&](MenuButton* button, std::function<void()> play) {
        bind(button, play);
        if (button->OnClickMultiState.size() < 2) return;
        button->OnClickMultiState[1] = {};
        button->OnClickMultiState[1].AddListener([rec] {
            if (rec && rec->isPlayState && !rec->recFlag) rec->StopAudioPlayback();
        });
    };
    bindPlay(m->mBtn_Step1_PlaySegment.get(), [rec] {
        if (rec) rec->PlayCurrentSegment();
    });
    bindPlay(m->mBtn_Step1_PlayImitation.get(), [rec] {
        if (rec) rec->PlayImitation();
    });
    bindPlay(m->mBtn_Step3_PlaySolve.get(), [rec] {
        if (rec) rec->PlaySolve();
    });
    bindPlay(m->mBtn_Step4_PlayOriginal.get(), [rec] {
        if (rec) rec->PlayOriginal();
    });
    m->mBtn_Step1_PrevSegment->OnClick.AddListener([rec] {
        if (rec) rec->SetSegmentPrevious();
    });
    m->mBtn_Step1_NextSegment->OnClick.AddListener([rec] {
        if (rec) rec->SetSegmentNext();
    });
    if (UI_LabelEasing* back = m->label_Step2_Back.get())
        back->gameObject()->GetComponent<MenuButton>()->OnClick.AddListener([rec] {
            if (rec) rec->SetSegmentPrevious();
        });
    if (UI_LabelEasing* complete = m->label_Step2_Complete.get())
        complete->gameObject()->GetComponent<MenuButton>()->OnClick.AddListener([rec] {
            if (rec) rec->ShowFinalSolve();
        });

    // The six label sets, and for each step the labels of the sets shown at that step.
    m->list_ButtonSet.resize(6);
    for (size_t k = 0; k < 6; ++k)
        for (UI_LabelEasing* label : b.sets[k]) m->list_ButtonSet[k].labels_Set.push_back(label);
    const std::vector<std::vector<int>> setsOfStep = {{0}, {1, 2}, {2, 3}, {4}, {4, 5}};
    m->list_Step.resize(setsOfStep.size());
    for (size_t step = 0; step < setsOfStep.size(); ++step)
        for (int set : setsOfStep[step])
            for (UI_LabelEasing* label : b.sets[size_t(set)]) m->list_Step[step].labels_Step.push_back(label);

    // The game's sounds: a click on every button's press (the component finds the buttons), a chime per
    // star popping in, and the result put together (the component sees that itself).
    GameSounds* sounds = out.sounds = s.CreateObject("Sounds")->AddComponent<GameSounds>();
    sounds->recorder = recorder;
    sounds->clickOnEveryButton = true;
    Ref<GameSounds> snd(sounds);
    scoreStars->onStarPop.AddListener([snd](int star) {
        if (snd) snd->PlayStar(star);
    });
    return out;
}
