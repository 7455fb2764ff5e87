// The object trees of the outreach panels in the game's look: the donation panel (title, appeal, a
// scrolling column of entry bars and the footer), the three bar templates, the rate prompt with five stars
// and the thank-you panel. The game scene calls these and places the results; what they bind to Menu
// (the copy toast, the settings screen's Donate button) stays with the scene.
//
// Panels are rounded cards of #151D3F at 96 %, 900 units wide, in the lower middle of the screen; they
// slide up 80 units and fade in (0.35 s OutBack) and out (0.2 s InQuad) over a tinted hider.
//
// Main thread only; call inside the scene's build.
#pragma once

class ObjectTemplates;
class Donate;
class GameObject;
class MenuButton;
class RateThisApp;
class Scene;

namespace OutreachPanels {

// The donation panel under `parent` (the canvas), its fields set on `donate`. The footer's "Don't show
// again" calls DontShowAgainDonationLabel(true) and hides the panel; "Close" hides it.
void BuildDonationPanel(Scene& scene, GameObject* parent, Donate* donate);

// The three bar templates of ObjectTemplates: a card (title, number, a copy button that copies and shows the
// toast), a link button (title, and a button with the text that opens the link) and a simple link (a text
// that opens the link when pressed).
void SetBarTemplates(ObjectTemplates* data);

// The rate prompt and the thank-you panel under `parent`, their fields set on `rate`. Pressing star k
// lights stars 1 to k; "Rate" calls Rate (only once a star is lit), "Later" and "Never" call their
// operations and hide the prompt; the thank-you panel's "OK" hides it.
void BuildRatePrompt(Scene& scene, GameObject* parent, RateThisApp* rate);

}  // namespace OutreachPanels
