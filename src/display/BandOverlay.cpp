#include "display/BandOverlay.h"

#include <memory>

#include "platform/Renderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

Image* BuildBandOverlay(Scene& scene, GameObject* canvas) {
    GameObject* o = scene.CreateObject("Pixelizer", canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors({0.f, 0.5f}, {1.f, 0.5f});
    rt->SetPivot({0.5f, 0.f});
    rt->SetAnchoredPosition({0.f, 0.f});
    rt->SetSizeDelta({0.f, 768.f});
    auto material = Material::Create("Pixelizer");
    material->name = "BandOverlay";
    material->SetVector("_GridSize", glm::vec4(540.f, 384.f, 0.f, 0.f));
    material->blend = BlendMode::Alpha;
    auto* image = o->AddComponent<Image>();
    image->sprite = Sprite::Rect();
    image->material = material;
    image->raycastTarget = false;
    return image;
}
