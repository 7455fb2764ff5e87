#include "ui/UI_LabelEasing.h"

#include <vector>

#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "util/Globals.h"
#include "util/Sys.h"

namespace {
// The flag is shared by the labels, and one destroyed while shown does not clear it, so a reset is
// registered with Scene.
const bool g_reset = Scene::AddStaticReset([] { UI_LabelEasing::isAnyLabelShowed = false; });

Canvas* FindCanvas(GameObject* from) {
    if (Globals::canvas) return Globals::canvas;
    if (GameObject* o = from->scene().Find("Canvas", true))
        if (auto* c = o->GetComponent<Canvas>()) return c;
    return from->GetComponentInParent<Canvas>();
}
}  // namespace

void UI_LabelEasing::Awake() {
    rectTransform = EnsureRect(gameObject());
    canvasGroup = gameObject()->GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject()->AddComponent<CanvasGroup>();
    canvas = FindCanvas(gameObject());
    inProcess = false;

    if (createLabelHider) {
        GameObject* hider = scene().CreateObject("LabelHider", gameObject()->parent());
        rt_LabelHider = hider->AddComponent<RectTransform>();
        img_ScreenHider = hider->AddComponent<Image>();
        img_ScreenHider->color = glm::vec4(0.f);
        hider->SetSiblingIndex(gameObject()->GetSiblingIndex());
        glm::vec2 screen = Canvas::screenSize();
        rt_LabelHider->SetSizeDelta(screen);
        rt_LabelHider->SetAnchoredPosition(glm::vec2(0.f));
        // Over the whole window whatever its size (see the header).
        rt_LabelHider->coverSurface = true;
        trigger_Hider = hider->AddComponent<EventTrigger>();
        trigger_Hider->onPointerDown.AddListener([this] {
            if (PressShowedIt()) return;
            HideNow();
            OnHideByHider.Invoke();
        });
        if (isHided) ParkHider();
    }
    if (!isInit) {
        if (isHided)
            HideForced();
        else
            ShowForced();
    }
    isInit = true;
}

// Because isHided is forced to false before the toggle, calling this on a label already hiding
// still hides it.
void UI_LabelEasing::HideNow() {
    isHided = false;
    ShowHide(0.f);
}

void UI_LabelEasing::ParkHider() {
    if (!rt_LabelHider) return;
    rt_LabelHider->gameObject()->SetParent(gameObject(), false);
    rt_LabelHider->gameObject()->SetActive(false);
}

bool UI_LabelEasing::PressShowedIt() const {
    return shownFrame_ == Time::frameCount();
}

void UI_LabelEasing::PlaceHiderBehind() {
    shownFrame_ = Time::frameCount();
    if (!rt_LabelHider) return;
    GameObject* hider = rt_LabelHider->gameObject();
    hider->SetActive(true);
    hider->SetParent(gameObject()->parent(), false);
    // Directly before the label, so the label (and what is drawn after it) stays above the hider.
    int label = gameObject()->GetSiblingIndex();
    int own = hider->GetSiblingIndex();
    hider->SetSiblingIndex(own < label ? label - 1 : label);
    rt_LabelHider->SetAnchoredPosition(glm::vec2(0.f));
    hider->transform()->localScale = glm::vec3(1.f);
    rt_LabelHider->Sync();
}

void UI_LabelEasing::Show() {
    isHided = true;
    isInit = true;
    PlaceHiderBehind();
    ShowHide(0.f);
}

void UI_LabelEasing::Show(float delay) {
    isHided = true;
    isInit = true;
    PlaceHiderBehind();
    ShowHide(delay);
}

void UI_LabelEasing::Hide() {
    isHided = false;
    ShowHide(0.f);
}

void UI_LabelEasing::Hide(float delay) {
    isHided = false;
    isInit = true;
    ShowHide(delay);
}

void UI_LabelEasing::ShowHide(float delay) {
    isHided = !isHided;
    gameObject()->SetActive(true);
    canvasGroup->interactable = false;
    // Two tasks running together would both write the position, scale and alpha.
    cor_ShowHide.Stop();
    cor_ShowHide = StartTask(ShowHideTask(delay));
}

Task UI_LabelEasing::ShowHideTask(float delay) {
    inProcess = true;
    const bool hiding = isHided;
    // A delay puts the start in the future, so t begins negative: a delay of 0.5 with a duration
    // of 1 gives -0.5, and the clamp below holds the hider's colour until t reaches 0.
    const float start = Time::realtimeSinceStartup() + delay;
    const glm::vec2 P0 = rectTransform->anchoredPosition();
    const glm::vec3 S0 = transform()->localScale;
    const float A0 = canvasGroup->alpha;
    glm::vec4 source(0, 0, 0, 1), target(0, 0, 0, 1);
    if (rt_LabelHider) {
        trigger_Hider->SetEnabled(false);
        source = img_ScreenHider->color;
        target = hiding ? glm::vec4(0.f) : tintColor;
    }
    // Set when hiding too, so the flag stays true until the animation is over and is cleared at
    // the end of the task.
    if (countsAsShown) isAnyLabelShowed = true;

    const float D = hiding ? hideDuration : showDuration;
    const EaseFunction F = hiding ? HideFunction : ShowFunction;
    const glm::vec2 P1 = hiding ? hidedPosition : showedPosition;
    const glm::vec2 S1 = hiding ? hidedScale : showedScale;
    const float A1 = hiding ? hidedAlpha : showedAlpha;
    while (true) {
        float t = (Time::realtimeSinceStartup() - start) / D;
        float e = Ease::Lerp(F, 0.f, 1.f, t);
        rectTransform->SetAnchoredPosition(P0 + (P1 - P0) * e);
        // In both directions z moves toward 0, the value the forced states set.
        transform()->localScale =
            glm::vec3(S0.x + (S1.x - S0.x) * e, S0.y + (S1.y - S0.y) * e, S0.z * (1.f - e));
        canvasGroup->alpha = A0 + (A1 - A0) * e;
        if (rt_LabelHider) img_ScreenHider->color = source + (target - source) * std::clamp(t, 0.f, 1.f);
        // Tested after the values are written, so the step that passes t = 1 is still applied.
        if (!(t <= 1.f)) break;
        co_await NextFrame{};
    }

    // Deactivating the label stops this task, but the rest of this step still runs.
    if (deactivateOnHided) gameObject()->SetActive(!isHided);
    canvasGroup->interactable = !isHided;
    inProcess = false;
    if (rt_LabelHider) {
        trigger_Hider->SetEnabled(true);
        // A shown label keeps its hider in place; only a hidden one goes on to park it and clear
        // the flag.
        if (!isHided) co_return;
        ParkHider();
    }
    if (isHided && countsAsShown) isAnyLabelShowed = false;
}

void UI_LabelEasing::ShowForced() {
    isHided = false;
    isInit = true;
    rectTransform->SetAnchoredPosition(showedPosition);
    transform()->localScale = glm::vec3(showedScale, 0.f);
    canvasGroup->alpha = showedAlpha;
    canvasGroup->interactable = true;
    PlaceHiderBehind();
    if (countsAsShown) isAnyLabelShowed = true;
}

void UI_LabelEasing::HideForced() {
    // A task left running would overwrite the end state on its next step.
    cor_ShowHide.Stop();
    isHided = true;
    isInit = true;
    rectTransform->SetAnchoredPosition(hidedPosition);
    transform()->localScale = glm::vec3(hidedScale, 0.f);
    canvasGroup->alpha = hidedAlpha;
    canvasGroup->interactable = false;
    if (rt_LabelHider) {
        ParkHider();
        if (deactivateOnHided) gameObject()->SetActive(false);
    }
    if (countsAsShown) isAnyLabelShowed = false;
}

void UI_LabelEasing::Update() {
    if (isHided) return;
    if (createLabelHider && Input::GetMouseButtonDown(0) && !PressShowedIt() &&
        !Sys::UIIntersects(rectTransform, Input::mousePosition(), canvas)) {
        HideNow();
        return;
    }
}

void UI_LabelEasing::HideOnBackKey() {
    Scene* scene = Scene::Current();
    if (!scene) return;
    std::vector<UI_LabelEasing*> labels;
    for (const auto& root : scene->roots())
        for (UI_LabelEasing* label : root->GetComponentsInChildren<UI_LabelEasing>()) labels.push_back(label);
    for (UI_LabelEasing* label : labels)
        if (label->enabled() && !label->isHided && label->allowEscapeHide) label->HideNow();
}
