// The browser keeps F1 and F12 for itself (its help and its developer tools): there, two small buttons
// in the top bar's row, left of the settings button, do what those keys do on the desktop: ⌨ shows the keys
// (GameController::ShowKeys) and ◉ takes a screenshot (GameController::TakeScreenshot). The desktop
// build shows neither.
//
// They lie under the panels and their dimming layer (made before them) and stay through every step; with
// the tips switched off (no top bar, no title) they move to the top-left corner.
//
// Main thread only (Build inside Scene::Load).
#pragma once

#include <optional>

#include "platform/Scene.h"

namespace BrowserButtons {

// Where the two buttons' centres stand (UI units of the root surface) and their size, ⌨ first. With the
// top bar: in its row, from the top-right corner, between the title and the settings button. Without it
// (tips off): from the top-left corner, where the title was, clear of the timer at the top's middle. Both
// fit a phone's 412 x 915 as well as 540 x 960.
inline constexpr float kBarX[2] = {-400.f, -272.f};
inline constexpr float kCornerX[2] = {70.f, 180.f};
inline constexpr float kY = -96.f;
inline constexpr float kSize = 100.f;

// True in the browser build; a test may say otherwise (nullopt: the build's own answer).
bool RunsInBrowser();
void SetRunsInBrowserForTests(std::optional<bool> inBrowser);

// Makes the two buttons on the root surface `canvas` when RunsInBrowser(); nothing on the desktop.
void Build(Scene& s, GameObject* canvas);

}  // namespace BrowserButtons
