// The pieces the game scene is made of: rectangles, texts in both languages, the round and rounded step
// buttons with their glyphs, captions and show-and-hide labels, the panels (a card with a tinted hider
// behind it) and their buttons, all in the look of the game (white at 12 % over the night sky, a 2-unit
// outline at 40 %, DejaVu Sans texts in white or #CFD8FF).
//
// Positions are UI units of the 1080 x 1920 root surface, from the parent's centre, y up.
// Main thread only (call inside Scene::Load).
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/Scene.h"
#include "platform/ui/Text.h"

class Image;
class MenuButton;
class UI_LabelEasing;

namespace scenekit {

inline constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
inline constexpr glm::vec4 kSoftBlue{0xCF / 255.f, 0xD8 / 255.f, 1.f, 1.f};
inline constexpr glm::vec4 kPink{1.f, 0x4F / 255.f, 0xA3 / 255.f, 1.f};
inline constexpr glm::vec4 kCyan{0x38 / 255.f, 0xE1 / 255.f, 1.f, 1.f};
// The panels' cards, toasts and open lists: opaque, for at 96 % a white text behind one still reads.
inline constexpr glm::vec4 kCard{0x15 / 255.f, 0x1D / 255.f, 0x3F / 255.f, 1.f};

// Font sizes of the design.
inline constexpr float kTipSize = 44.f;
inline constexpr float kCaptionSize = 40.f;
inline constexpr float kTitleSize = 64.f;
inline constexpr float kPanelTextSize = 44.f;

// A rectangle pinned at `at` (from the parent's centre) of `size`.
GameObject* Node(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size);

// A text in both languages (Lang chooses at its creation); `en` empty: no Lang, the text is set by code.
Text* AddText(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
              float fontSize, const std::string& en, const std::string& ru,
              TextAnchor alignment = TextAnchor::MiddleCenter, glm::vec4 color = kWhite);

struct ButtonLook {
    bool round = false;
    glm::vec2 size{220.f, 220.f};
    // One glyph per state (one for a plain button), drawn in the middle; empty: only the caption.
    std::vector<std::string> glyphs{};
    glm::vec4 glyphColor = kWhite;
    float glyphSize = 88.f;
    // The caption: under a round button, inside a rounded one (beside the glyph when there is one).
    std::string en{}, ru{};
};

// A MenuButton with its fill, outline, glyph and caption; more than one glyph makes a multi-state button
// (RegularMulti) whose state objects are the glyphs.
MenuButton* MakeButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                       const ButtonLook& look);

// A step button: MakeButton plus the UI_LabelEasing on the same object that slides it in from 60 units
// below and fades it (0.3 s OutQuad), out downwards (0.2 s InQuad). `shown`: visible from the start.
MenuButton* MakeStepButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                           const ButtonLook& look, bool shown = false);

// Gives an object a step label (the same motion as a step button's).
UI_LabelEasing* AddStepLabel(GameObject* object, glm::vec2 at, bool shown = false);

// A panel: a rounded card of `size` at `at` that slides up 80 units and fades in (0.35 s OutBack), out in
// 0.2 s (InQuad), with the tinted hider behind it. The card's children go under the returned object.
UI_LabelEasing* MakePanel(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                          glm::vec2 size);

// A rounded button on a panel with a caption, firing `onClick`.
MenuButton* MakePanelButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                            glm::vec2 size, const std::string& en, const std::string& ru,
                            std::function<void()> onClick);

}  // namespace scenekit
