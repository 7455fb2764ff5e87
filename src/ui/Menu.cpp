// Sections, in order: the component's start and its per-frame following of the round, the settings and the
// take's limit; Back and the quit prompt; the step changes (which labels hide and show, the task that runs
// them, Previous/Next); errors, the original's button move, starting over; screens shown and hidden; quit,
// clipboard, toasts and the screenshot's toast; the settings screen (its values, the tips and the band,
// the record buttons' type, the slider, saving and the defaults).
#include "ui/Menu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/AudioSource.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/UserDirs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/web/WebPage.h"
#include "recording/Recorder.h"
#include "recording/Timer.h"
#include "ui/ButtonDropDown.h"
#include "ui/Lang.h"
#include "ui/LangError.h"
#include "ui/MenuButton.h"
#include "ui/ObjectTemplates.h"
#include "ui/ToastMessage.h"
#include "ui/UI_LabelEasing.h"
#include "util/Ease.h"
#include "util/Globals.h"
#include "util/Settings.h"

#include "display/CameraController.h"
#include "display/Spectre.h"

namespace {

const bool kStaticsReset = Scene::AddStaticReset([] { Menu::main = nullptr; });

// Moves the first occurrence of `first` to the front (nothing when it is absent or null).
void HideFirst(std::vector<UI_LabelEasing*>& list, UI_LabelEasing* first) {
    if (!first) return;
    auto it = std::find(list.begin(), list.end(), first);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin(), first);
}

float Clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}

struct Words {
    const char* en;
    const char* ru;
    std::string Get() const { return Lang::UseRussian() ? ru : en; }
};
constexpr Words kStop{"Stop", "Стоп"};
constexpr Words kDoneClick{"Press ■ when you are done", "Нажмите ■, когда закончите"};
constexpr Words kDoneHold{"Release when you are done", "Отпустите, когда закончите"};
constexpr Words kHoldTip[2] = {
    {"Hold ● and say a short phrase", "Удерживайте ● и скажите короткую фразу"},
    {"Listen to the reversed piece ▶, then hold ● and repeat it",
     "Послушайте перевёрнутый кусочек ▶ и повторите его, удерживая ●"},
};

std::string LangText(GameObject* o) {
    auto* lang = o ? o->GetComponent<Lang>() : nullptr;
    if (!lang) return {};
    lang->Init();
    return lang->mainString;
}

}  // namespace

void Menu::Awake() {
    // The first instance keeps the pointer; OnDestroy clears it only when it is this one.
    if (!main) main = this;
}

void Menu::OnDestroy() {
    if (main == this) main = nullptr;
}

void Menu::Start() {
    ChangeSettingsButtonsStates();
    SetTipsState(Settings::showTips);
    // Labels of the later steps that were hidden at their creation stay active without a hider: switch
    // them off (the first step's stay).
    for (size_t i = 1; i < list_Step.size(); ++i)
        for (auto& label : list_Step[i].labels_Step)
            if (label) label->gameObject()->SetActive(false);
    SetRecordButtonsType(Settings::recordClick);
    for (const Ref<MenuButton>& button :
         {mBtn_Step0_Record, mBtn_Step1_RecordSolveSegment, mBtn_Step1_PlaySegment, mBtn_Step1_PlayImitation,
          mBtn_Step3_PlaySolve, mBtn_Step4_PlayOriginal}) {
        if (!button) continue;
        GameObject* caption = button->gameObject()->FindChild(button->gameObject()->name + "_Caption");
        if (auto* text = caption ? caption->GetComponent<Text>() : nullptr)
            captions_.push_back({button, text, LangText(caption)});
    }
    for (size_t k = 0; k < 2 && k < txt_Tips.size(); ++k)
        tipBase_.push_back(txt_Tips[k] ? LangText(txt_Tips[k]->gameObject()) : std::string());
}

void Menu::FollowState() {
    for (const Caption& c : captions_) {
        if (!c.button || !c.text) continue;
        const std::string want = c.button->GetState() == 1 ? kStop.Get() : c.base;
        if (c.text->text != want) c.text->text = want;
    }
    Recorder* recorder = Recorder::main;
    if (!recorder) return;
    FollowImitationButton(*recorder);
    for (size_t k = 0; k < tipBase_.size(); ++k) {
        Text* tip = txt_Tips[k].get();
        if (!tip) continue;
        std::string want = tipBase_[k];
        if (recorder->recFlag && recorder->round().step == int(k))
            want = (Settings::recordClick ? kDoneClick : kDoneHold).Get();
        else if (!Settings::recordClick)
            want = kHoldTip[k].Get();
        if (tip->text != want) tip->text = want;
    }
}

void Menu::FollowSettingsScreen() {
    if (!label_Settings) return;
    const bool open = !label_Settings->isHided;
    if (open != settingsOpen_) {
        settingsOpen_ = open;
        if (open) {
            settingsLength_ = Settings::segmentLength;
            settingsRefill_ = false;
        } else {
            // Closed without Save (Save moves the length kept here): the length in force is the one the
            // screen opened with.
            Settings::segmentLength = settingsLength_;
            settingsRefill_ = true;
        }
    }
    // The controls go back once the screen is out of sight, not under the player's eyes as it fades.
    if (settingsRefill_ && !open && !label_Settings->inProcess) {
        settingsRefill_ = false;
        ChangeSettingsButtonsStates();
    }
}

void Menu::TellTakeLimit() {
    Recorder* recorder = Recorder::main;
    if (!recorder) return;
    if (recorder->recFlag) {
        takeStep_ = recorder->round().step;
        return;
    }
    if (takeStep_ < 0) return;
    const int step = std::exchange(takeStep_, -1);
    // The recorder stops a take at its limit in the frame the timer reaches it, and the timer keeps the
    // take's length after it stopped; a take thrown away (a start over) is not told.
    const float limit = step == 0 ? Recorder::kOriginalLimit : Recorder::kSolveLimit;
    const float seconds = Timer::main ? Timer::main->currentTime : 0.f;
    if ((step != 0 && step != 1) || seconds < limit || cor_ShowLabelsForStep.IsRunning()) return;
    const std::string s = std::to_string(int(limit));
    Toast("The recording stopped at its limit of " + s + " s.",
          "Запись остановлена: её предел — " + s + " с.");
}

void Menu::FollowImitationButton(Recorder& recorder) {
    MenuButton* button = mBtn_Step1_PlayImitation.get();
    if (!button) return;
    const AudioClipPtr imitation = recorder.CurrentImitation();
    const bool playingIt = recorder.isPlayState && imitation && recorder.aSrc && recorder.aSrc->isPlaying() &&
                           recorder.aSrc->clip() == imitation;
    // Its ■ goes when something else plays (the piece was played over it).
    if (button->GetState() == 1 && !playingIt && !recorder.recFlag) button->SetState(0);
    // A take is never disturbed, and another playback is stopped by its own button.
    const bool usable =
        recorder.round().step == 1 && imitation && !recorder.recFlag && (!recorder.isPlayState || playingIt);
    if (button->interactable != usable) button->interactable = usable;
}

void Menu::Update() {
    FollowSurfaceHeight();
    FollowState();
    TellTakeLimit();
    FollowSettingsScreen();
    if (label_Settings && !label_Settings->isHided && img_MicLine && Spectre::main) {
        const float level = Spectre::main->GetMicLevel();
        const float b = Clamp01(level);
        img_MicLine->color = {b, 1.f - b, 0.f, 1.f};
        img_MicLine->transform()->localScale = {level, 1.f, 1.f};
    }
}

void Menu::Back() {
    // The labels first, and the flag read after them: a label that has begun to hide still counts as
    // shown until its animation ends, so the key that closes a panel does not also offer to quit.
    UI_LabelEasing::HideOnBackKey();
    if (!UI_LabelEasing::isAnyLabelShowed && label_Exit) ShowExit();
}

void Menu::ShowExit() {
    if (!label_Exit) return;
    const bool unsaved = Recorder::main && Recorder::main->resultUnsaved();
    if (txt_ExitUnsaved) txt_ExitUnsaved->gameObject()->SetActive(unsaved);
    // The title stands midway between the top and the buttons when it stands alone.
    if (GameObject* title = label_Exit->gameObject()->FindChild("Title"))
        if (auto* rt = title->GetComponent<RectTransform>())
            rt->SetAnchoredPosition({0.f, unsaved ? 130.f : 80.f});
    label_Exit->Show();
}

// Adds a set's labels in their stored order, which becomes the order of the staggered animation. A
// set index outside the list adds nothing, and null labels are dropped, so the lists built here
// hold no nulls.
void Menu::AppendSet(std::vector<UI_LabelEasing*>& list, int set) const {
    if (set < 0 || set >= int(list_ButtonSet.size())) return;
    for (const auto& label : list_ButtonSet[size_t(set)].labels_Set)
        if (label) list.push_back(label.get());
}

std::vector<UI_LabelEasing*> Menu::HideListFor(int oldStep, int newStep) const {
    std::vector<UI_LabelEasing*> list;
    switch (oldStep) {
        case 0:
            AppendSet(list, 0);
            break;
        case 1:
            AppendSet(list, 1);
            if (newStep == 0) {
                AppendSet(list, 2);
                HideFirst(list, label_Step1_StartOver.get());
            } else if (newStep == 2) {
                // The put-together step has one way back, its own Back: Previous and Next go with the
                // counter they step (they come back with it).
                for (const Ref<MenuButton>& arrow : {mBtn_Step1_PrevSegment, mBtn_Step1_NextSegment})
                    if (auto* label = arrow ? arrow->gameObject()->GetComponent<UI_LabelEasing>() : nullptr)
                        list.push_back(label);
            }
            break;
        case 2:
            if (newStep == 3) {
                AppendSet(list, 3);
                AppendSet(list, 2);
                HideFirst(list, label_Step2_Complete.get());
            } else if (newStep == 0) {
                // Starting over from here: Previous, Next and the start-over button belong to the round
                // too, and would stay over the first step's screen.
                AppendSet(list, 3);
                AppendSet(list, 2);
                HideFirst(list, label_Step1_StartOver.get());
            } else {
                AppendSet(list, 3);
                if (newStep == 1) HideFirst(list, label_Step2_Back.get());
            }
            break;
        case 3:
        case 4:
            if (oldStep == 3 && newStep == 4) break;
            AppendSet(list, 4);
            AppendSet(list, 5);
            if (newStep == 0) HideFirst(list, label_Step3_StartOver.get());
            break;
        default:
            break;
    }
    return list;
}

// Chooses the labels to show for newStep. Step 2 lists only set 3, and step 4 only set 5, because
// the labels they share with the step before are still up.
std::vector<UI_LabelEasing*> Menu::ShowListFor(int newStep) const {
    std::vector<UI_LabelEasing*> list;
    switch (newStep) {
        case 0:
            AppendSet(list, 0);
            break;
        case 1:
            AppendSet(list, 1);
            AppendSet(list, 2);
            break;
        case 2:
            AppendSet(list, 3);
            break;
        case 3:
            AppendSet(list, 4);
            break;
        case 4:
            AppendSet(list, 5);
            break;
        default:
            break;
    }
    return list;
}

void Menu::ShowLabelsForStep(int stepNum) {
    RestartTask(cor_ShowLabelsForStep, ShowLabelsForStepTask(stepNum));
}

Task Menu::ShowLabelsForStepTask(int stepNum) {
    MenuButton::blockUpdate = true;
    const int old = Recorder::main ? Recorder::main->round().step : 0;
    if (old == stepNum) co_await NextFrame{};

    std::vector<UI_LabelEasing*> hide = HideListFor(old, stepNum);
    std::vector<UI_LabelEasing*> show = ShowListFor(stepNum);
    // Labels are held as Refs in the sets; keep them as Refs across the waits.
    std::vector<Ref<UI_LabelEasing>> hideRefs(hide.begin(), hide.end());
    std::vector<Ref<UI_LabelEasing>> showRefs(show.begin(), show.end());

    if (old == 2) {
        if (mBtn_Step1_PlaySegment) mBtn_Step1_PlaySegment->SetInteractableImmediate(true);
        if (mBtn_Step1_RecordSolveSegment) mBtn_Step1_RecordSolveSegment->SetInteractableImmediate(true);
    }
    for (auto& label : hideRefs) {
        if (label) label->Hide();
        co_await Seconds{0.04f};
    }
    co_await Seconds{0.3f};
    onStepLeft.Invoke(stepNum);
    for (auto& label : showRefs) {
        if (label) label->Show();
        co_await Seconds{0.05f};
    }
    co_await Seconds{0.3f};
    MenuButton::blockUpdate = false;

    if (old == 4 && stepNum == 0) {
        // Undo the button move of the final view: the buttons stand at their shown places, still hidden.
        if (mBtn_Step3_PlaySolve) mBtn_Step3_PlaySolve->srcScale = 1;
        for (MenuButton* button : {mBtn_Step3_PlaySolve.get(), mBtn_Step3_StartOver.get()}) {
            if (!button) continue;
            auto* label = button->gameObject()->GetComponent<UI_LabelEasing>();
            if (!label) continue;
            label->hidedPosition = label->showedPosition;
            if (button->rt) button->rt->SetAnchoredPosition(label->showedPosition);
        }
    }
    cor_ShowLabelsForStep.Reset();
}

void Menu::RefreshPrevNext() {
    Recorder* recorder = Recorder::main;
    // A running take belongs to the current piece: nothing moves away from it until it ends.
    const bool taking = recorder && recorder->recFlag;
    for (const Ref<UI_LabelEasing>& label : {label_Step2_Back, label_Step2_Complete})
        if (MenuButton* button = label ? label->gameObject()->GetComponent<MenuButton>() : nullptr)
            button->interactable = !taking;
    if (!recorder || recorder->round().step == 0) {
        if (mBtn_Step1_PrevSegment) mBtn_Step1_PrevSegment->SetInteractableImmediate(false);
        if (mBtn_Step1_NextSegment) mBtn_Step1_NextSegment->SetInteractableImmediate(false);
        return;
    }
    const int count = int(recorder->round().pieces.size());
    if (mBtn_Step1_PrevSegment) mBtn_Step1_PrevSegment->interactable = !taking && recorder->round().piece > 0;
    if (mBtn_Step1_NextSegment)
        mBtn_Step1_NextSegment->interactable =
            !taking && recorder->round().piece < std::min(recorder->round().solved, count);
}

// ShowLine runs first so that the panel opens with the right text; it also records the id that
// ErrorAction reads later. The round is abandoned at once, without waiting for the panel to be
// closed.
void Menu::ShowError(int id) {
    if (langError_txt) langError_txt->ShowLine(id);
    if (label_Error) label_Error->Show();
    StartOver();
}

void Menu::ShowButtonOriginal() {
    StartTask(ButtonMoveTask());
}

// Moves the two buttons of the final view: play goes vertically to y = -275 while shrinking to
// 0.85, start over goes horizontally to x = -133. Time is measured in units of 0.6 s, and set 5
// starts to appear at t = 0.6, about 0.36 s in, one label every 0.1 s.
Task Menu::ButtonMoveTask() {
    Ref<MenuButton> play = mBtn_Step3_PlaySolve;
    Ref<MenuButton> over = mBtn_Step3_StartOver;
    if (!play || !over || !play->rt || !over->rt) {
        Log::Warning("Menu: the final view's buttons are missing; nothing to move");
        co_return;
    }
    constexpr float kDuration = 0.6f;
    const float start = Time::time();
    const glm::vec2 P = play->rt->anchoredPosition();
    const glm::vec2 S = over->rt->anchoredPosition();
    const glm::vec2 P1(P.x, -275.f);
    const glm::vec2 S1(-133.f, S.y);
    bool setShown = false;
    while (true) {
        // Either button may disappear during a wait, so both references are tested again each
        // frame.
        if (!play || !over) co_return;
        // A start over has begun (its step change puts the buttons back when it ends): the final view's
        // set must not come up over the first step.
        if (cor_ShowLabelsForStep.IsRunning()) co_return;
        const float t = (Time::time() - start) / kDuration;
        // The curves take their time clamped as well: past their end they turn back (InOutQuad of 1.1 is
        // 0.98), which would slide the buttons back from their targets in the task's last tenth.
        play->rt->SetAnchoredPosition(P + (P1 - P) * Clamp01(Ease::InOutQuad(Clamp01(t))));
        play->srcScale = 1.f + (0.85f - 1.f) * Clamp01(t);
        // Starts 0.1 later than the play button: at t = 0.35 the curve is read at 0.25 and gives
        // 0.4375. It therefore arrives at t = 1.1, which is why the loop runs past 1.
        over->rt->SetAnchoredPosition(S + (S1 - S) * Clamp01(Ease::OutQuad(Clamp01(t - 0.1f))));
        if (t > 0.6f && !setShown) {
            setShown = true;
            if (list_ButtonSet.size() > 5) {
                float i = 0;
                for (auto& label : list_ButtonSet[5].labels_Set)
                    if (label) label->Show((i++) * 0.1f);
            }
        }
        if (t > 1.1f) {
            // The end position becomes the place used for hiding, so the labels do not return to
            // their old spots. ShowLabelsForStepTask undoes this on the way from step 4 to step 0.
            for (MenuButton* button : {play.get(), over.get()})
                if (auto* label = button->gameObject()->GetComponent<UI_LabelEasing>())
                    label->hidedPosition = button->rt->anchoredPosition();
            co_return;
        }
        co_await NextFrame{};
    }
}

void Menu::StartOver() {
    // A take that runs is thrown away: nothing of it is stored, and the next record press starts afresh.
    if (Recorder::main) Recorder::main->DiscardTake();
    if (Recorder::main) Recorder::main->StopAudioPlayback();
    ShowLabelsForStep(0);
    if (Spectre::main) Spectre::main->Reset();
    if (Recorder::main) Recorder::main->BackToFirstPiece();
    if (CameraController::main) CameraController::main->MoveToPoint(0);
    if (Spectre::main) Spectre::main->originalSpectreIsFirst = true;
    // Between games (the scene shows the donation panel when its schedule says so).
    onStartedOver.Invoke();
}

void Menu::AskStartOver() {
    Recorder* recorder = Recorder::main;
    bool imitated = recorder && recorder->round().step >= 3;
    if (recorder && recorder->round().step > 0)
        for (const auto& clip : recorder->round().solves) imitated = imitated || clip != nullptr;
    if (!imitated || !label_StartOver) {
        StartOver();
        return;
    }
    if (label_StartOver->isHided) label_StartOver->Show();
}

// Performs the follow-up of the last error shown: id 1 opens the settings after a 0.2 s delay, id
// 2 starts over, and other ids need nothing.
void Menu::ErrorAction(LangError* le) {
    if (!le) return;
    switch (le->lastErrorID) {
        case 1:
            if (label_Settings) label_Settings->Show(0.2f);
            break;
        case 2:
            StartOver();
            break;
        default:
            break;
    }
}

// An already active screen is ignored. That includes one still shrinking, because HideScreen's
// task deactivates it only at the end. Showing and hiding use separate handles, so one screen can
// leave while another arrives.
void Menu::ShowScreen(GameObject* screen) {
    if (!screen || screen->activeSelf()) return;
    RestartTask(cor_ShowScreen, ScreenTask(screen, true));
}

void Menu::HideScreen(GameObject* screen) {
    if (!screen || !screen->activeSelf()) return;
    RestartTask(cor_HideScreen, ScreenTask(screen, false));
}

// Scales the screen's direct children rather than the screen itself, growing them from 0 with an
// overshoot or shrinking them linearly to 0. The screen must be active while either animation
// plays, so it is activated before growing and deactivated after shrinking.
Task Menu::ScreenTask(Ref<GameObject> screen, bool show) {
    constexpr float kDuration = 0.3f;
    // The 0.35 s lead outlasts the 0.3 s shrink, so a screen being hidden at the same moment is
    // gone before this one grows. During the lead the progress is clamped to 0, where OutBack is
    // 0, and the children stay invisible.
    const float start = Time::time() + (show ? 0.35f : 0.f);
    struct Child {
        Ref<GameObject> object;
        glm::vec3 scale;
        Ref<MenuButton> button;
    };
    std::vector<Child> children;
    for (int i = 0; i < screen->childCount(); ++i) {
        GameObject* child = screen->GetChild(i);
        Child c{child, child->transform()->localScale, child->GetComponent<MenuButton>()};
        // Menu buttons are disabled while their scale is animated and enabled again after the
        // final scale is set.
        if (c.button) c.button->SetEnabled(false);
        children.push_back(c);
    }
    if (show) screen->SetActive(true);
    while (true) {
        if (!screen) co_return;
        const float a = std::clamp((Time::time() - start) / kDuration, 0.f, 1000.f);
        const float b = Clamp01(a);
        for (auto& c : children) {
            if (!c.object) continue;
            if (show) {
                const float e = Ease::OutBack(a);
                c.object->transform()->localScale = {e, e, 1.f};
            } else {
                // Shrinks from the scale found at the start: 0.8 at b = 0.25 becomes 0.6.
                c.object->transform()->localScale = {c.scale.x * (1.f - b), c.scale.y * (1.f - b), 1.f};
            }
        }
        if (a > 1.f) break;
        co_await NextFrame{};
    }
    if (!show) screen->SetActive(false);
    for (auto& c : children) {
        // Showing ends at exactly 1 instead of the recorded scale, because an earlier hide leaves
        // the children at 0. It also removes what the curve adds when the last frame lands past
        // its end.
        if (c.object) c.object->transform()->localScale = show ? glm::vec3(1.f) : glm::vec3(0.f, 0.f, 0.f);
        if (c.button) c.button->SetEnabled(true);
    }
    // Resets every button in the shared collection, not just those of this screen.
    ResetMenuButtons();
    (show ? cor_ShowScreen : cor_HideScreen).Reset();
}

void Menu::Quit() {
    Log::Info("Quit");
    scene().Quit();
}

void Menu::CopyToClipboard(const std::string& str) {
    if (!Clipboard::SetText(str)) Log::Warning("The clipboard did not take the text");
}

void Menu::CopyToClipboard(Text* txt) {
    if (txt) CopyToClipboard(txt->text);
}

ToastMessage* Menu::CreateToastMessage(const std::string& str, glm::vec2 pos) {
    if (!ObjectTemplates::main || !ObjectTemplates::main->pfb_ToastMessage) {
        Log::Warning("Menu: no toast template; the message was: " + str);
        return nullptr;
    }
    GameObject* parent = Globals::canvas ? Globals::canvas->gameObject() : nullptr;
    GameObject* object = scene().Instantiate(ObjectTemplates::main->pfb_ToastMessage, parent);
    if (!object) return nullptr;
    auto* toast = object->GetComponent<ToastMessage>();
    if (!toast) toast = object->GetComponentInChildren<ToastMessage>(true);
    if (toast && toast->txt_Message) {
        toast->txt_Message->text = str;
        // A message longer than the card's lines (a screenshot's path) makes the card taller.
        RectTransform* textRt = toast->txt_Message->rectTransform();
        auto* cardRt = object->GetComponent<RectTransform>();
        const float margin = cardRt ? cardRt->sizeDelta().y - textRt->sizeDelta().y : 0.f;
        const float need = toast->txt_Message->PreferredHeight(textRt->sizeDelta().x);
        if (cardRt && need > textRt->sizeDelta().y) {
            textRt->SetSizeDelta({textRt->sizeDelta().x, need});
            cardRt->SetSizeDelta({cardRt->sizeDelta().x, need + margin});
        }
    }
    object->SetAsLastSibling();
    object->transform()->localScale = glm::vec3(1.f);
    // A rectangle's place is its anchored position (a plain transform move would be undone by it). On the
    // canvas it is the point in surface units, from the screen as it is now: the canvas's own transform
    // follows a resize only at the next layout, so going through it would place a toast made in the
    // frame of a resize by the old scale.
    auto* rt = object->GetComponent<RectTransform>();
    if (rt && Globals::canvas && parent == Globals::canvas->gameObject())
        rt->SetAnchoredPosition(Globals::canvas->ScreenToSurface(pos));
    else if (rt)
        rt->SetWorldPosition({pos.x, pos.y, 0.f});
    else
        object->transform()->SetPosition({pos.x, pos.y, 0.f});
    return toast;
}

ToastMessage* Menu::Toast(const std::string& en, const std::string& ru, float seconds) {
    if (!Globals::canvas) return nullptr;
    ToastMessage* toast =
        CreateToastMessage(Lang::UseRussian() ? ru : en, Globals::canvas->SurfaceToScreen(kToastAt));
    if (toast) toast->lifetime = seconds;
    return toast;
}

void Menu::TellScreenshot(const std::string& path) {
    if (path.empty()) {
        Toast("The screenshot could not be saved.", "Снимок экрана не сохранён.");
        return;
    }
    const std::string shown = UserDirs::WithTilde(path);
    // In a browser the screenshot is a download (the path is its name).
    if (WebPage::InPage()) {
        Toast("Screenshot downloaded: " + shown, "Снимок экрана скачан: " + shown);
        return;
    }
    Toast("Screenshot saved: " + shown, "Снимок экрана сохранён: " + shown);
}

void Menu::ResetMenuButtons() {
    for (auto& button : MenuButton::collection)
        if (button) button->Reset();
}

// --- Settings screen --------------------------------------------------------------------------------

std::string Menu::FormatSegmentLength(float seconds) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same float,
    // with a point in any locale: 1.5 gives "1.5" and 2 gives "2".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    if (ec != std::errc()) return "?";
    return std::string(buffer, end);
}

std::string Menu::SegmentLengthUnit() {
    if (!txt_SegmentLengthValue) return "";
    auto* lang = txt_SegmentLengthValue->gameObject()->GetComponent<Lang>();
    if (!lang) return "";
    // This may run before the component's own Awake; Init does its work once, so the extra call
    // costs nothing. That first run also writes the bare unit into the text, so callers assign
    // number and unit afterwards.
    lang->Init();
    return lang->mainString;
}

void Menu::ChangeSettingsButtonsStates() {
    if (btn_DropDown_Devices) {
        const std::vector<std::string> devices = Settings::GetMicDevices();
        btn_DropDown_Devices->Clear();
        btn_DropDown_Devices->Fill(devices);
        // An empty list has no entry to select (the no-microphone panel says why).
        if (!devices.empty())
            btn_DropDown_Devices->SetStateWithoutNotify(
                Settings::micDevice >= 0 && Settings::micDevice < int(devices.size()) ? Settings::micDevice
                                                                                      : 0);
    }
    if (mBtn_Settings_RecordButton) mBtn_Settings_RecordButton->SetState(Settings::recordClick ? 1 : 0);
    if (mBtn_Settings_Normalize_CheckBox)
        mBtn_Settings_Normalize_CheckBox->SetState(Settings::normalizeVolume ? 1 : 0);
    if (mBtn_Settings_Tips_CheckBox) mBtn_Settings_Tips_CheckBox->SetState(Settings::showTips ? 1 : 0);
    if (mBtn_Settings_Sounds_CheckBox) mBtn_Settings_Sounds_CheckBox->SetState(Settings::sounds ? 1 : 0);
    if (sli_SegmentLength) sli_SegmentLength->SetValueWithoutNotify(Settings::segmentLength * 4.f);
    if (txt_SegmentLengthValue)
        txt_SegmentLengthValue->text = FormatSegmentLength(Settings::segmentLength) + SegmentLengthUnit();
}

void Menu::SetTipsState(bool state) {
    for (auto& tip : txt_Tips)
        if (tip) tip->SetEnabled(state);
    if (txt_Timer)
        txt_Timer->rectTransform()->SetAnchoredPosition(state ? glm::vec2(0, -284) : glm::vec2(0, -95));
    if (img_TopBar) img_TopBar->gameObject()->SetActive(state);
    // The band runs from the surface's middle up to the top bar (or to the top without it): 768 and 960
    // units on the reference's 1920, more on a window narrower than 9:16, whose surface is taller.
    const float height = Canvas::surfaceSize().y;
    const float band = height * 0.5f - (state ? kTopBarHeight : 0.f);
    if (img_Pixelizer) {
        RectTransform* rt = img_Pixelizer->rectTransform();
        rt->SetSizeDelta({rt->sizeDelta().x, band});
    }
    if (mainCamera) mainCamera->rect = Rect{0.f, 0.5f, 1.f, band / height};
    bandTipsState_ = state;
    bandForHeight_ = height;
}

void Menu::FollowSurfaceHeight() {
    const float height = Canvas::surfaceSize().y;
    if (bandForHeight_ > 0.f && std::abs(height - bandForHeight_) > 0.5f) SetTipsState(bandTipsState_);
}

// Keeps both record buttons on the same type, so recording is operated the same way in step 0 and
// step 1.
void Menu::SetRecordButtonsType(bool isClick) {
    const auto type = isClick ? MenuButton::ButtonType::RegularMulti : MenuButton::ButtonType::UpDown;
    if (mBtn_Step0_Record) mBtn_Step0_Record->buttonType = type;
    if (mBtn_Step1_RecordSolveSegment) mBtn_Step1_RecordSolveSegment->buttonType = type;
}

void Menu::SliderSetSegmentLength() {
    if (!sli_SegmentLength) return;
    const float v = sli_SegmentLength->value() * 0.25f;
    if (txt_SegmentLengthValue) txt_SegmentLengthValue->text = FormatSegmentLength(v) + SegmentLengthUnit();
    // Changes the live value only; it reaches the stored preferences in SaveSettings.
    Settings::segmentLength = v;
}

void Menu::ChangeStyleColor(Slider* sli) {
    if (!sli || !sli->handleRect) return;
    auto* image = sli->handleRect->gameObject()->GetComponent<Image>();
    if (!image) return;
    // Hue h around the wheel at full saturation and value.
    const float h = (sli->value() - std::floor(sli->value())) * 6.f;
    // The channel that rises or falls within the current sixth of the wheel. A slider value of
    // 0.25 gives h = 1.5 and x = 0.5, so case 1 yields (0.5, 1, 0).
    const float x = 1.f - std::fabs(std::fmod(h, 2.f) - 1.f);
    glm::vec3 rgb;
    // Rounding can bring h to exactly 6 for a tiny negative value; the remainder wraps it to red.
    switch (int(h) % 6) {
        case 0:
            rgb = {1, x, 0};
            break;
        case 1:
            rgb = {x, 1, 0};
            break;
        case 2:
            rgb = {0, 1, x};
            break;
        case 3:
            rgb = {0, x, 1};
            break;
        case 4:
            rgb = {x, 0, 1};
            break;
        default:
            rgb = {1, 0, x};
            break;
    }
    image->color = {rgb, 1.f};
}

void Menu::SaveSettings() {
    if (btn_DropDown_Devices) Settings::micDevice = btn_DropDown_Devices->state;
    if (mBtn_Settings_RecordButton) Settings::recordClick = mBtn_Settings_RecordButton->stateCounter > 0;
    if (mBtn_Settings_Normalize_CheckBox)
        Settings::normalizeVolume = mBtn_Settings_Normalize_CheckBox->stateCounter > 0;
    if (mBtn_Settings_Tips_CheckBox) Settings::showTips = mBtn_Settings_Tips_CheckBox->stateCounter > 0;
    if (mBtn_Settings_Sounds_CheckBox) Settings::sounds = mBtn_Settings_Sounds_CheckBox->stateCounter > 0;
    Prefs::SetInt("Settings_MicDevice", Settings::micDevice);
    Prefs::SetFloat("Settings_SegmentLength", Settings::segmentLength);
    Prefs::SetInt("Settings_RecordClick", Settings::recordClick ? 1 : 0);
    Prefs::SetInt("Settings_NormalizeVolume", Settings::normalizeVolume ? 1 : 0);
    Prefs::SetInt("Settings_ShowTips", Settings::showTips ? 1 : 0);
    Prefs::SetInt("Settings_Sounds", Settings::sounds ? 1 : 0);
    Log::Info("Settings saved");
    settingsLength_ = Settings::segmentLength;

    // The chosen microphone takes effect now, not at the next start: the capture restarts on it (also
    // when the capture never started, so "check the microphone in the settings" leads somewhere). Only
    // at step 0 and never under a running recording or its processing.
    Recorder* recorder = Recorder::main;
    if (!recorder) return;
    const std::vector<std::string> devices = Settings::GetMicDevices();
    if (devices.empty()) return;
    const size_t chosen = Settings::micDevice >= 0 && Settings::micDevice < int(devices.size())
                              ? size_t(Settings::micDevice)
                              : 0;
    if (recorder->isMicrophoneInitialized && recorder->captureDevice() == devices[chosen]) {
        recorder->KeepChosenDevice(devices[chosen]);
        return;
    }
    if (recorder->round().step != 0 || recorder->recFlag || recorder->processingOriginal()) {
        Log::Warning("The microphone choice takes effect at the next round's start");
        return;
    }
    Log::Info("Restarting the capture on microphone " + std::to_string(Settings::micDevice));
    recorder->InitMicrophone();
}

void Menu::SetSettingsToDefaults() {
    Settings::micDevice = 0;
    Settings::segmentLength = 1.5f;
    Settings::normalizeVolume = false;
    Settings::recordClick = true;
    Settings::showTips = true;
    Settings::sounds = true;
    ChangeSettingsButtonsStates();
    SetRecordButtonsType(Settings::recordClick);
    SaveSettings();
}
