/*
 * Derives one state from the interactable checks and pointer flags, and Update fades the target
 * graphic's tint towards that state's colour. Toggle and Slider add a value on top, with a silent
 * setter and a notifying one that share the same storing code. Slider input runs through
 * FollowPointer and SetValue into Set, which updates the visuals before listeners hear of the
 * change.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

bool Selectable::IsInteractable() const {
    return interactable && GroupsAllowInteraction(gameObject());
}

Selectable::State Selectable::currentState() const {
    // The order sets the priority: disabled hides a press, and a press hides the hover.
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
}

void Selectable::OnEnable() {
    fadeInit_ = false;
    ApplyTint(true);
}

void Selectable::OnDisable() {
    // Cleared so that enabling the control again does not start it pressed or highlighted.
    pressed_ = hovered_ = false;
    if (Graphic* g = targetGraphic.get()) g->tint = colors.normalColor * colors.colorMultiplier;
}

void Selectable::Update() {
    ApplyTint(false);
}

void Selectable::ApplyTint(bool instant) {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    State s = currentState();
    glm::vec4 target;
    switch (s) {
        case State::Normal:
            target = colors.normalColor;
            break;
        case State::Highlighted:
            target = colors.highlightedColor;
            break;
        case State::Pressed:
            target = colors.pressedColor;
            break;
        case State::Selected:
            target = colors.selectedColor;
            break;
        case State::Disabled:
            target = colors.disabledColor;
            break;
    }
    target = glm::clamp(target * colors.colorMultiplier, glm::vec4(0.f), glm::vec4(1.f));
    float now = Time::realtimeSinceStartup();
    // Comparing the target as well as the state makes an edit to `colors` fade in too. An
    // interrupted fade restarts from the tint on screen, so the colour does not jump.
    if (!fadeInit_ || s != shownState_ || target != fadeTo_) {
        fadeFrom_ = instant || !fadeInit_ ? target : g->tint;
        fadeTo_ = target;
        fadeStart_ = now;
        shownState_ = s;
        fadeInit_ = true;
    }
    // With a duration of 0.1 s, t is 0.5 after 0.05 s; a duration of 0 skips the division and
    // shows the target at once.
    float t =
        colors.fadeDuration > 0.f ? std::clamp((now - fadeStart_) / colors.fadeDuration, 0.f, 1.f) : 1.f;
    g->tint = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
}

// ------------------------------------------------------------------------------------------- Toggle

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (Graphic* g = graphic.get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
    // Setting the same value again raises no event, so a listener may write the value back without
    // looping.
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

// ------------------------------------------------------------------------------------------- Slider

float Slider::normalizedValue() const {
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.f;
}

void Slider::Set(float v, bool notify) {
    // std::clamp needs ordered bounds, so a reversed range is sorted first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Compared after rounding: with whole numbers, a drag from 2.6 to 3.2 stays at 3 and notifies
    // once.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) FollowPointer(e.position);
}

void Slider::FollowPointer(glm::vec2 screen) {
    if (!IsInteractable()) return;
    RectTransform* rt = rectTransform();
    glm::vec2 local = Canvas::ScreenToLocal(rt, screen);
    UIRect r = rt->rect();
    if (r.width <= 0.f) return;
    // For a rectangle starting at x = -100 and 200 wide, a local x of 50 gives 0.75.
    float n = std::clamp((local.x - r.x) / r.width, 0.f, 1.f);
    SetValue(minValue + (maxValue - minValue) * n);
}

void Slider::UpdateVisuals() {
    float n = std::clamp(normalizedValue(), 0.f, 1.f);
    if (RectTransform* f = fillRect.get()) {
        f->SetAnchors({0.f, 0.f}, {n, 1.f});
        f->SetSizeDelta({0.f, 0.f});
        f->SetAnchoredPosition({0.f, 0.f});
    }
    if (RectTransform* h = handleRect.get()) {
        // Once both x anchors sit at n, the size delta's x is the width itself, so the width is
        // read before the anchors move and put back after.
        glm::vec2 size = h->size();
        h->SetAnchors({n, 0.f}, {n, 1.f});
        h->SetAnchoredPosition({0.f, 0.f});
        h->SetSizeDelta({size.x, 0.f});
    }
}
