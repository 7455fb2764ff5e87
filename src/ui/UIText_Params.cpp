/*
 * Works out where the text's rectangle lies on its canvas each frame and hands that to the
 * material cached on enabling.
 */
#include "ui/UIText_Params.h"

#include "platform/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

void UIText_Params::OnEnable() {
    if (!rectTransform) rectTransform = EnsureRect(gameObject());
    // Text and material are looked up only here, so a material assigned later is picked up at the
    // next enable.
    text = gameObject()->GetComponent<Text>();
    material = text ? text->material : nullptr;
}

void UIText_Params::LateUpdate() {
    // The rectangle's world position in the local space of the surface it is drawn on.
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    rectTransform->SyncChain();
    glm::vec3 world = rectTransform->transform()->position();
    glm::vec2 p(world);
    // With no canvas, p keeps the world x and y.
    if (canvas) WorldToPlane(canvas->transform()->localToWorldMatrix(), world, p);
    glm::vec2 size = rectTransform->size();
    lastRect[0] = p.x;
    lastRect[1] = p.y;
    lastRect[2] = size.x;
    lastRect[3] = size.y;
    if (material) material->SetVector("_RectRT", glm::vec4(p.x, p.y, size.x, size.y));
}
