// A short message that rises by a tenth of its height and fades away over 1.5 s (game clock), then
// destroys its own object. The menu instantiates it from its template in ObjectTemplates ("Copied").
#pragma once

#include <glm/vec2.hpp>

#include "platform/Scene.h"

class CanvasGroup;
class Lang;
class RectTransform;
class Text;

class ToastMessage : public Component {
  public:
    Text* txt_Message = nullptr;
    Lang* lang = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    RectTransform* rectTransform = nullptr;
    glm::vec2 startPos{0.f};
    float startTime = 0.f;
    float duration = 1.5f;
    // The duration the toast takes at its start: 1.5 s unless its creator asks for longer before its
    // first frame (the device messages stay long enough to be read).
    float lifetime = 1.5f;

    void Start() override;
    void Update() override;
};
