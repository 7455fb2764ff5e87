// The track view's scene assets: the template materials of the strips and the finish marker with the
// game's colours and render orders, and a builder of the track's objects (the Spectre component with its
// templates, the finish marker, the camera target and the camera rig under it). The game scene, the
// screenshots and the benchmark build the track through here.
//
// Render orders: the original's main quad 3002 and glow 3001 while it is in front (2999 / 2998 behind it,
// set by the switch task), the solves' 3000, so that the front/behind switch layers the strips.
#pragma once

#include <memory>

#include "platform/Renderer.h"
#include "platform/Scene.h"

class Spectre;
class CheckFinish;
class CameraController;

struct TrackMaterials {
    // Crisp strip of the original: cyan #38E1FF, full opacity.
    static std::shared_ptr<Material> OriginalMain();
    // Its glow: #1FA8D6, additive, full strength.
    static std::shared_ptr<Material> OriginalBack();
    // A solve's strip: pink #FF4FA3, dimmed to 0.2 until the switch lights it.
    static std::shared_ptr<Material> SolveMain();
    // A solve's glow: #C2367A, off until the switch lights it.
    static std::shared_ptr<Material> SolveBack();
    // The finish marker: gold #FFD34D ring, hidden until shown.
    static std::shared_ptr<Material> FinishMarker();
};

struct TrackView {
    Spectre* spectre = nullptr;
    CheckFinish* checkFinish = nullptr;
    CameraController* cameraController = nullptr;
    Camera* camera = nullptr;
    GameObject* cameraTarget = nullptr;

    // Builds the track's objects into `scene` (call inside Scene::Load). The camera draws into the band
    // `viewport` (normalised, origin bottom-left). With a `clearColor` of alpha 0 it clears only depth, so
    // the sky drawn before it shows behind the strips; otherwise it clears the band to that colour.
    static TrackView Build(Scene& scene, Rect viewport = {0.f, 0.5f, 1.f, 0.4f},
                           glm::vec4 clearColor = glm::vec4(0.f));
};
