#include "ui/MenuButton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "util/Globals.h"
#include "util/Sys.h"

namespace {

const bool g_reset = Scene::AddStaticReset([] {
    MenuButton::collection.clear();
    MenuButton::blockUpdate = false;
});

// Moves `current` towards `target` by at most `step` of Euclidean distance; lands exactly on the target
// when it is within the step.
template <class V>
V MoveTowards(V current, V target, float step) {
    V d = target - current;
    float dist = glm::length(d);
    if (dist <= step || dist == 0.f) return target;
    return current + d / dist * step;
}

}  // namespace

void MenuButton::Awake() {
    collection.push_back(this);
    rt = EnsureRect(gameObject());
}

void MenuButton::Start() {
    btnLocked = false;
    canvas = Globals::canvas ? Globals::canvas : gameObject()->GetComponentInParent<Canvas>();
    SetTargets(interactable ? &Transition::normalColor : &Transition::disabledColor, 1.f);
}

int MenuButton::StateCount() const {
    // The longer list decides, so a button with only state objects or only event lists still
    // cycles.
    return int(std::max(multiStateObjects.size(), OnClickMultiState.size()));
}

void MenuButton::ShowState(int state) {
    // A state past the end of the objects hides them all: with two objects and three event lists,
    // state 2 shows none.
    for (size_t i = 0; i < multiStateObjects.size(); ++i)
        if (GameObject* o = multiStateObjects[i].get()) o->SetActive(int(i) == state);
}

void MenuButton::SetState(int state) {
    int n = StateCount();
    // Clamped, not wrapped: with three states, 7 gives 2 and -1 gives 0. No event fires.
    stateCounter = n > 0 ? std::clamp(state, 0, n - 1) : 0;
    ShowState(stateCounter);
}

// `color` is a pointer to member, so one call picks the same kind of colour from every transition.
void MenuButton::SetTargets(const glm::vec4 Transition::*color, float scale) {
    for (auto& t : transitions) t.targetColor = t.*color;
    targetScale = scale;
}

void MenuButton::SetInteractableImmediate(bool state) {
    // Both flags change together, otherwise the next Update would see a difference and set the
    // targets again.
    interactable = interactableOld = state;
    SetTargets(state ? &Transition::normalColor : &Transition::disabledColor, 1.f);
    for (auto& t : transitions)
        for (auto& g : t.targetGraphic)
            if (g) g->color = t.targetColor;
}

void MenuButton::Reset() {
    srcScale = targetScale = 1.f;
    transform()->localScale = glm::vec3(1.f);
    btnLocked = false;
    for (auto& t : transitions) {
        t.targetColor = t.normalColor;
        for (auto& g : t.targetGraphic)
            if (g) g->color = t.normalColor;
    }
}

void MenuButton::Update() {
    // A frozen button also stops fading; a change of interactable made meanwhile is picked up by
    // the first Update that gets past this line.
    if (blockUpdate && !unblock) return;
    if (interactable != interactableOld) {
        interactableOld = interactable;
        SetTargets(interactable ? &Transition::normalColor : &Transition::disabledColor, 1.f);
    }
    // A zero fade duration makes every change immediate.
    float step =
        fadeDuration > 0.f ? Time::deltaTime() / fadeDuration : std::numeric_limits<float>::infinity();
    float T = targetScale * srcScale;
    // The distance spans all three axes: going from 1 to 0.9 covers about 0.173, so a fadeDuration
    // of 0.1 takes about 0.017 s.
    transform()->localScale = MoveTowards(transform()->localScale, glm::vec3(T), step);
    for (auto& t : transitions)
        for (auto& g : t.targetGraphic)
            if (g) g->color = MoveTowards(g->color, t.targetColor, step);
    if (interactable) PointerStep();
}

bool MenuButton::HitTest(glm::vec2 screen) const {
    auto hits = Canvas::RaycastAllCanvases(screen);
    if (hits.empty()) return false;
    // The topmost hit is often a child graphic, so its parents are searched for this button.
    for (const GameObject* o = hits.front().gameObject; o; o = o->parent())
        if (o == gameObject()) return true;
    return false;
}

void MenuButton::PointerStep() {
    glm::vec2 pointer = Input::mousePosition();
    bool inside = Sys::UIIntersects(rt, pointer, canvas);
    if (inside && Input::GetMouseButtonDown(0) && HitTest(pointer)) {
        btnLocked = true;
        SetTargets(&Transition::pressedColor, scaleFactor);
        if (buttonType == ButtonType::UpDown) OnPointerDown.Invoke();
    }
    // Checked after the press, so a press and release within one frame still make a click.
    if (!Input::GetMouseButtonUp(0)) return;
    Release(inside);
}

void MenuButton::Release(bool inside) {
    // Every interactable button returns to rest on every release, pressed or not.
    SetTargets(&Transition::normalColor, 1.f);
    if (buttonType == ButtonType::UpDown && btnLocked) OnPointerUp.Invoke();
    if (inside && btnLocked) {
        if (buttonType == ButtonType::RegularMulti) {
            int old = stateCounter;
            int n = StateCount();
            int next = 0;
            if (n > 0) {
                // In single precision, as the state arithmetic has always been done.
                float f = float(old + 1) - std::floor(float(old + 1) / float(n)) * float(n);
                next = int(std::clamp(f, 0.f, float(n - 1)));
            }
            stateCounter = next;
            ShowState(next);
            // With no states there is nothing to fire.
            if (n > 0 && !OnClickMultiState.empty() && old >= 0 && old < int(OnClickMultiState.size()))
                OnClickMultiState[size_t(old)].Invoke();
        } else if (buttonType == ButtonType::Regular) {
            OnClick.Invoke();
        }
        OnPressed.Invoke();
    }
    btnLocked = false;
}

bool MenuButton::KeyDown() {
    if (!isActiveAndEnabled() || !interactable || (blockUpdate && !unblock) || keyHeld_) return false;
    keyHeld_ = true;
    btnLocked = true;
    SetTargets(&Transition::pressedColor, scaleFactor);
    if (buttonType == ButtonType::UpDown) OnPointerDown.Invoke();
    return true;
}

void MenuButton::KeyUp() {
    // Ignores a key whose KeyDown was refused, so no click fires without a press.
    if (!keyHeld_) return;
    keyHeld_ = false;
    Release(true);
}
