// The game's own push button: polls the primary pointer every frame, animates its scale and the colours
// of its graphics towards targets, and fires the event lists the scene binds. Three kinds: a plain click,
// a multi-state button that steps through states on each click (check boxes, the record-mode switch),
// and a press/release button (the record buttons in hold mode).
//
// A press begins only when the pointer goes down inside the button's rectangle and the button's object
// (or one of its children) is the topmost UI element there, so a button under an open panel or under a
// label's hider cannot be pressed. `blockUpdate` freezes every button without `unblock` while the menu
// animates between steps.
//
// Main thread only; all work happens in Update.
#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "platform/Event.h"
#include "platform/Scene.h"
#include "platform/ui/Graphic.h"

class Canvas;
class RectTransform;

class MenuButton : public Component {
  public:
    enum class ButtonType : int32_t { Regular = 0, RegularMulti = 1, UpDown = 2 };

    // One group of graphics tinted together.
    struct Transition {
        std::vector<Ref<Graphic>> targetGraphic;
        glm::vec4 normalColor{1, 1, 1, 1};
        glm::vec4 pressedColor{1, 1, 1, 1};
        glm::vec4 disabledColor{0.5f, 0.5f, 0.5f, 1};
        glm::vec4 targetColor{0, 0, 0, 0};
    };

    // Every button ever created, in creation order (destroyed ones read as null).
    static inline std::vector<Ref<MenuButton>> collection;
    static inline bool blockUpdate = false;

    ButtonType buttonType = ButtonType::Regular;
    bool interactable = true;
    bool unblock = false;
    std::vector<Transition> transitions;
    float fadeDuration = 0.1f;  // s for one unit of scale or colour distance
    float scaleFactor = 0.9f;
    EventList<> OnPointerDown;
    EventList<> OnPointerUp;
    EventList<> OnClick;
    // Every press released inside the button, of any kind, after the kind's own events (the scene's click
    // sound listens here).
    EventList<> OnPressed;
    std::vector<Ref<GameObject>> multiStateObjects;
    std::vector<EventList<>> OnClickMultiState;
    float targetScale = 1;
    bool btnLocked = false;
    bool interactableOld = false;
    int stateCounter = 0;
    RectTransform* rt = nullptr;
    Canvas* canvas = nullptr;  // the hit-test handle
    float srcScale = 1;

    int GetState() const { return stateCounter; }
    void SetState(int state);
    void SetInteractable(bool state) { interactable = state; }
    void SetInteractableImmediate(bool state);
    void Reset();
    // A key standing in for the pointer: KeyDown presses the button as a pointer going down inside it
    // would (the pressed tint; the press list of a press/release button), KeyUp releases it inside (the
    // click or the state's list). KeyDown is refused (false) where a pointer press would be: the button
    // inactive, not interactable, or frozen by blockUpdate.
    bool KeyDown();
    void KeyUp();

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    int StateCount() const;
    void ShowState(int state);
    void SetTargets(const glm::vec4 Transition::*color, float scale);
    void PointerStep();
    // The end of a press: back to rest, and the events of a release inside (or outside) the button.
    void Release(bool inside);
    bool keyHeld_ = false;
    bool HitTest(glm::vec2 screen) const;
};
