/*
 * Eases a message up and out, measuring from the position and clock reading taken in Start, so a
 * creator's lifetime counts only if set before then.
 */
#include "ui/ToastMessage.h"

#include <algorithm>

#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

void ToastMessage::Start() {
    canvasGroup = gameObject()->GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject()->AddComponent<CanvasGroup>();
    rectTransform = EnsureRect(gameObject());
    startPos = rectTransform->anchoredPosition();
    startTime = Time::time();
    duration = lifetime;
}

void ToastMessage::Update() {
    float t = (Time::time() - startTime) / duration;
    // The fourth power holds the message back at first: at t = 0.5, a is 0.0625 and alpha still
    // 0.9375.
    float a = std::clamp(t * t * t * t, 0.f, 1.f);
    canvasGroup->alpha = 1.f - a;
    rectTransform->SetAnchoredPosition(
        {rectTransform->anchoredPosition().x, startPos.y + a * 0.1f * rectTransform->rect().height});
    if (t > 1.f) Destroy(gameObject());
}
