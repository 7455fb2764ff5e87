// A vertical scroll view: `content` (pinned to the top of `viewport`, usually fitted to its children by a
// VerticalLayoutGroup) moves up and down inside the masked viewport with the wheel and by dragging. A drag
// that starts on a button inside does not click it.
//
// Main thread only.
#pragma once

#include "platform/ui/Graphic.h"

class ScrollRect : public UIBehaviour {
  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rectangle
    bool vertical = true;
    float scrollSensitivity = 60.f;  // UI units per wheel step

    // 1 at the top, 0 at the bottom (1 when everything fits).
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float v);

    int Handles() const override { return kDrag | kScroll; }
    void OnDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override { Clamp(); }

  private:
    RectTransform* View();
    float Range();  // how far the content can move up, UI units
    void Clamp();
};
