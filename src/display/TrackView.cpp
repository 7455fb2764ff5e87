#include "display/TrackView.h"

#include "display/CameraController.h"
#include "display/CheckFinish.h"
#include "display/Sky.h"
#include "display/Spectre.h"

namespace {

// Unpacks 0xRRGGBB by shifting and masking; dividing by 255 maps 0xFF to exactly 1. For example,
// 0xFF4FA3 gives about (1, 0.31, 0.64).
glm::vec4 Hex(unsigned rgb, float alpha = 1.f) {
    return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f,
            alpha};
}

std::shared_ptr<Material> Strip(const char* shader, const char* name, unsigned rgb, float mainAlpha,
                                int queue, BlendMode blend) {
    auto material = Material::Create(shader);
    material->name = name;
    material->SetColor(Hex(rgb));
    material->SetFloat("_MainAlpha", mainAlpha);
    // The range 0 to 1 highlights the whole width, so a segment's copy starts fully highlighted
    // until SetSliceParams narrows it.
    material->SetFloat("_SegmentStart", 0.f);
    material->SetFloat("_SegmentEnd", 1.f);
    material->renderQueue = queue;
    material->blend = blend;
    return material;
}

}  // namespace

std::shared_ptr<Material> TrackMaterials::OriginalMain() {
    return Strip("SamplesGraph", "Game_SamplesGraph_Original", 0x38E1FF, 1.f, 3002, BlendMode::Premultiplied);
}
std::shared_ptr<Material> TrackMaterials::OriginalBack() {
    return Strip("SamplesGraphGlow", "SamplesGraph_Original_Back", 0x1FA8D6, 1.f, 3001, BlendMode::Additive);
}
std::shared_ptr<Material> TrackMaterials::SolveMain() {
    return Strip("SamplesGraph", "SamplesGraph_Solve", 0xFF4FA3, 0.2f, 3000, BlendMode::Premultiplied);
}
std::shared_ptr<Material> TrackMaterials::SolveBack() {
    return Strip("SamplesGraphGlow", "SamplesGraph_Solve_Back", 0xC2367A, 0.f, 3000, BlendMode::Additive);
}
std::shared_ptr<Material> TrackMaterials::FinishMarker() {
    auto material = Material::Create("FinishMarker");
    material->name = "FinishMarker";
    material->SetColor(Hex(0xFFD34D));
    material->SetFloat("_Glow", 0.f);
    material->SetFloat("_Alpha", 0.f);
    material->renderQueue = 3003;
    material->blend = BlendMode::Alpha;
    return material;
}

TrackView TrackView::Build(Scene& scene, Rect viewport, glm::vec4 clearColor) {
    TrackView view;
    GameObject* track = scene.CreateObject("Spectre");
    view.spectre = track->AddComponent<Spectre>();
    view.spectre->mat_Game_SamplesGraph_Original = TrackMaterials::OriginalMain();
    view.spectre->mat_SamplesGraph_Original_Back = TrackMaterials::OriginalBack();
    view.spectre->mat_SamplesGraph_Solve = TrackMaterials::SolveMain();
    view.spectre->mat_SamplesGraph_Solve_Back = TrackMaterials::SolveBack();

    // The marker is active at load and hides itself before its first frame.
    MeshRenderer* marker =
        MeshRenderer::CreateQuad(scene, "CheckFinish", nullptr, TrackMaterials::FinishMarker());
    marker->transform()->localScale = {0.6f, 0.6f, 1.f};
    view.checkFinish = marker->gameObject()->AddComponent<CheckFinish>();
    view.spectre->checkFinish = view.checkFinish;

    // The pivot moves along x and turns; the rig under it carries the camera, 0.9..1.1 units back.
    view.cameraTarget = scene.CreateObject("CameraTarget");
    GameObject* rig = scene.CreateObject("CameraRig", view.cameraTarget);
    rig->transform()->localPosition = {0.f, 0.f, -1.f};
    view.camera = rig->AddComponent<Camera>();
    view.camera->fieldOfView = 75.f;
    view.camera->nearClipPlane = 0.05f;
    view.camera->farClipPlane = 100.f;
    view.camera->rect = viewport;
    view.camera->backgroundColor = clearColor;
    view.camera->clearFlags = clearColor.a > 0.f ? CameraClearFlags::SolidColor : CameraClearFlags::DepthOnly;
    view.camera->cullingMask = Sky::kOtherLayers;
    view.cameraController = rig->AddComponent<CameraController>();
    view.cameraController->cameraTarget = view.cameraTarget;
    return view;
}
