#include "ui/Menu.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/ui/RectTransform.h"
#include "recording/Recorder.h"
#include "ui/Ease.h"
#include "ui/LangError.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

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

}  // namespace

void Menu::Awake() {
    if (!main) main = this;
}

void Menu::OnDestroy() {
    if (main == this) main = nullptr;
}

void Menu::Start() {
    // Labels of the later steps that were hidden at their creation stay active without a hider: switch
    // them off (the first step's stay).
    for (size_t i = 1; i < list_Step.size(); ++i)
        for (auto& label : list_Step[i].labels_Step)
            if (label) label->gameObject()->SetActive(false);
}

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
            }
            break;
        case 2:
            if (newStep == 3) {
                AppendSet(list, 3);
                AppendSet(list, 2);
                HideFirst(list, label_Step2_Complete.get());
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
    const int old = Recorder::main ? Recorder::main->stepNum : 0;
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
    if (Recorder::main) Recorder::main->stepNum = stepNum;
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
    if (!recorder || recorder->stepNum == 0) {
        if (mBtn_Step1_PrevSegment) mBtn_Step1_PrevSegment->SetInteractableImmediate(false);
        if (mBtn_Step1_NextSegment) mBtn_Step1_NextSegment->SetInteractableImmediate(false);
        return;
    }
    const int count = int(recorder->list_trimInfo.size());
    if (mBtn_Step1_PrevSegment) mBtn_Step1_PrevSegment->interactable = recorder->currentSegmentID > 0;
    if (mBtn_Step1_NextSegment)
        mBtn_Step1_NextSegment->interactable =
            recorder->currentSegmentID < std::min(recorder->solvedSegments, count);
}

void Menu::ShowError(int id) {
    if (langError_txt) langError_txt->ShowLine(id);
    if (label_Error) label_Error->Show();
    StartOver();
}

void Menu::ShowButtonOriginal() {
    StartTask(ButtonMoveTask());
}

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
        if (!play || !over) co_return;
        const float t = (Time::time() - start) / kDuration;
        // The curves take their time clamped as well: past their end they turn back (InOutQuad of 1.1 is
        // 0.98), which would slide the buttons back from their targets in the task's last tenth.
        play->rt->SetAnchoredPosition(P + (P1 - P) * Clamp01(Ease::InOutQuad(Clamp01(t))));
        play->srcScale = 1.f + (0.85f - 1.f) * Clamp01(t);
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
            for (MenuButton* button : {play.get(), over.get()})
                if (auto* label = button->gameObject()->GetComponent<UI_LabelEasing>())
                    label->hidedPosition = button->rt->anchoredPosition();
            co_return;
        }
        co_await NextFrame{};
    }
}

void Menu::StartOver() {
    if (Recorder::main) Recorder::main->StopAudioPlayback();
    ShowLabelsForStep(0);
    if (Spectre::main) Spectre::main->Reset();
    if (Recorder::main) Recorder::main->currentSegmentID = 0;
    if (CameraController::main) CameraController::main->MoveToPoint(0);
    if (Spectre::main) Spectre::main->originalSpectreIsFirst = true;
}
