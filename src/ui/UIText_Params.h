// Tells a text's material where the text's rectangle lies: after every frame's updates it writes the
// vector property "_RectRT" = (x, y, width, height), x and y the rectangle's position in the local space
// of the surface the text is drawn on (UI units from the surface's centre), width and height its size.
#pragma once

#include <memory>

#include "platform/Scene.h"

class Material;
class RectTransform;
class Text;

class UIText_Params : public Component {
  public:
    RectTransform* rectTransform = nullptr;
    Text* text = nullptr;
    std::shared_ptr<Material> material;

    void OnEnable() override;
    void LateUpdate() override;

    // The value written last (also when no material is set), for tests and the headless renderer.
    float lastRect[4] = {0, 0, 0, 0};
};
