// The night sky behind everything: one camera, drawn before every other, that clears the whole screen
// (colour and depth: the only clear of a frame) and draws one quad with a vertical gradient over it. The
// quad is on a layer of its own that no other camera draws, and writes no depth, so the cameras after it
// need no clear of their own.
#pragma once

#include <glm/vec4.hpp>

class Camera;
class Scene;

struct Sky {
    // The layer of the sky's quad: other cameras leave it out of their culling masks.
    static constexpr int kLayer = 31;
    static constexpr unsigned kOtherLayers = ~(1u << kLayer);

    // Builds the sky into `scene` (inside Scene::Load) with these colours at the bottom and the top of
    // the screen; returns its camera.
    static Camera* Build(Scene& scene, glm::vec4 bottom, glm::vec4 top);
};
