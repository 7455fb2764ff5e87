// Colour-scheme data of the scene: the background gradient, the button looks and a list of alternative
// schemes. Nothing in the game reads the schemes and LoadScheme does nothing; the scene builder takes the
// background colours from here. Publishes itself in `main` at creation (the first instance wins).
#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/Scene.h"

class Image;
struct Sprite;

class ColorScheme : public Component {
  public:
    struct Scheme {
        glm::vec4 color_BackgroundTop{0.f};
        glm::vec4 color_BackgroundBottom{0.f};
        glm::vec4 color_UIBackgroundTop{0.f};
        glm::vec4 color_UIBackgroundBottom{0.f};
        std::shared_ptr<Sprite> CircleButtonNormal;
        std::shared_ptr<Sprite> CircleButtonPressed;
        std::shared_ptr<Sprite> RoundRectButtonNormal;
        std::shared_ptr<Sprite> RoundRectButtonPressed;
        glm::vec4 ButtonNormalColor{0.f};
        float ButtonNormalFactor = 0.f;
        float ButtonNormalPow = 0.f;
        glm::vec4 ButtonPressedColor{0.f};
        float ButtonPressedFactor = 0.f;
        float ButtonPressedPow = 0.f;
        glm::vec4 ButtonSettingsColor{0.f};
    };

    static inline ColorScheme* main = nullptr;

    // The night sky: #0B1026 at the top, #1D2A5C at the bottom.
    glm::vec4 color_BackgroundTop{11 / 255.f, 16 / 255.f, 38 / 255.f, 1.f};
    glm::vec4 color_BackgroundBottom{29 / 255.f, 42 / 255.f, 92 / 255.f, 1.f};
    Image* img_ButtonNormal = nullptr;
    Image* img_ButtonPressed = nullptr;
    glm::vec4 color_ButtonNormal{1, 1, 1, 0.12f};
    glm::vec4 color_ButtonPressed{1, 1, 1, 0.2f};
    std::vector<Scheme> schemes;

    void LoadScheme(int) {}

    void Awake() override {
        if (!main) main = this;
    }
    void OnDestroy() override {
        if (main == this) main = nullptr;
    }
};
