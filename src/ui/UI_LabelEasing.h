// The game's show-and-hide animation for panels, tips and step buttons: two end states (position, scale,
// opacity), eased between with a chosen curve on the real-time clock. A label can put a full-window tinted
// hider behind itself that darkens the rest of the screen and hides the label on a press outside it, and
// it can hide on the back key (HideOnBackKey). `isAnyLabelShowed` tells the menu whether the back key should
// open the exit prompt instead.
//
// Note the field's sense: `isHided` is the state the label is in or moving to (true = hidden); Show() sets
// it to true and then toggles it through ShowHide, so Show always shows and Hide always hides.
//
// The hider covers the whole window at any window size (its rectangle follows the root surface), not just
// a rectangle of the window's pixel size in UI units, which would leave uncovered edges when the window is
// smaller than the reference.
//
// Main thread only.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/Event.h"
#include "platform/Scene.h"
#include "util/Ease.h"

class Canvas;
class CanvasGroup;
class EventTrigger;
class Image;
class RectTransform;

class UI_LabelEasing : public Component {
  public:
    static inline bool isAnyLabelShowed = false;

    bool isHided = true;
    EaseFunction ShowFunction = EaseFunction::Linear;
    EaseFunction HideFunction = EaseFunction::Linear;
    glm::vec2 showedPosition{0.f};
    glm::vec2 showedScale{1.f};
    float showedAlpha = 1.f;
    float showDuration = 1.f;
    glm::vec2 hidedPosition{0.f};
    glm::vec2 hidedScale{1.f};
    float hidedAlpha = 0.f;
    float hideDuration = 1.f;
    bool allowEscapeHide = true;
    bool deactivateOnHided = true;
    bool createLabelHider = false;
    // Whether this label's showing and hiding move isAnyLabelShowed. The game's step buttons and tips
    // are labels too, but they are the screen itself, not something shown over it: with them counted,
    // every step change would leave the flag set and the back key would never offer the exit prompt.
    bool countsAsShown = true;
    glm::vec4 tintColor{0.121f, 0.121f, 0.121f, 0.604f};
    EventList<> OnHideByHider;
    RectTransform* rt_LabelHider = nullptr;
    EventTrigger* trigger_Hider = nullptr;
    Image* img_ScreenHider = nullptr;
    RectTransform* rectTransform = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    Canvas* canvas = nullptr;
    TaskHandle cor_ShowHide;
    bool inProcess = false;
    bool isInit = false;

    void Show();
    void Show(float delay);
    void Hide();
    void Hide(float delay);
    void ShowHide(float delay);
    void ShowForced();
    void HideForced();
    void ActionHideByHider() { OnHideByHider.Invoke(); }
    // The back key: every shown label of the current scene (active and enabled) that allows it begins
    // to hide. The game controller reads the key and calls this through Menu::Back.
    static void HideOnBackKey();

    void Awake() override;
    void Update() override;

  private:
    // The frame the label was last shown in: the press that showed it (a click whose press and release
    // came in one frame) is no press outside it.
    uint64_t shownFrame_ = 0;
    bool PressShowedIt() const;
    void PlaceHiderBehind();
    void ParkHider();
    void HideNow();
    Task ShowHideTask(float delay);
};
