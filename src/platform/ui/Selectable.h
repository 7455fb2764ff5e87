// The standard controls: a base that tints its target graphic by state (normal, highlighted under the
// pointer, pressed, selected, disabled), a button, a toggle and a slider. They respond only when their
// own `interactable` and every enclosing group (CanvasGroup::interactable) allow it.
//
// Tints fade linearly over `fadeDuration` on the real-time clock and multiply the graphic's colour
// (Graphic::tint), so a graphic keeps its own colour under every state.
//
// Main thread only.
#pragma once

#include <glm/vec4.hpp>

#include "platform/Event.h"
#include "platform/ui/Graphic.h"

struct ColorBlock {
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 selectedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;  // s
};

class Selectable : public UIBehaviour {
  public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    enum class Navigation { None, Automatic };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    Navigation navigation = Navigation::Automatic;  // keyboard/controller moves are not implemented

    bool IsInteractable() const;
    State currentState() const;

    int Handles() const override { return kPointerDown | kPointerUp | kPointerEnter | kPointerExit; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerEnter(PointerEventData&) override { hovered_ = true; }
    void OnPointerExit(PointerEventData&) override { hovered_ = false; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  protected:
    bool pressed_ = false;
    bool hovered_ = false;

  private:
    void ApplyTint(bool instant);
    State shownState_ = State::Normal;
    glm::vec4 fadeFrom_{1.f}, fadeTo_{1.f};
    float fadeStart_ = 0.f;
    bool fadeInit_ = false;
};

class Button : public Selectable {
  public:
    EventList<> onClick;
    int Handles() const override { return Selectable::Handles() | kPointerClick; }
    void OnPointerClick(PointerEventData&) override {
        if (IsInteractable()) onClick.Invoke();
    }
};

class Toggle : public Selectable {
  public:
    Ref<Graphic> graphic;  // shown while on (the check mark)
    EventList<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    int Handles() const override { return Selectable::Handles() | kPointerClick; }
    void OnPointerClick(PointerEventData&) override {
        if (IsInteractable()) SetIsOn(!isOn_);
    }

  private:
    bool isOn_ = true;
};

// A horizontal slider: the value follows the pointer along the slider's rectangle while pressed or dragged.
class Slider : public Selectable {
  public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;    // stretched from the left up to the value
    Ref<RectTransform> handleRect;  // placed at the value
    EventList<float> onValueChanged;

    float value() const { return value_; }
    float normalizedValue() const;
    // Clamped to the range (and rounded with wholeNumbers); notifies when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    int Handles() const override { return Selectable::Handles() | kDrag; }
    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override { FollowPointer(e.position); }
    void OnDrag(PointerEventData& e) override { FollowPointer(e.position); }
    void LateUpdate() override { UpdateVisuals(); }

  private:
    void Set(float v, bool notify);
    void FollowPointer(glm::vec2 screen);
    void UpdateVisuals();
    float value_ = 0.f;
};
