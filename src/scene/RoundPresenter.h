// The round on the screens: binds the recorder's announcements (step, piece, takes, playback, saving) to
// the menu, the track view, the camera and the panels, and the menu's step change back to the recorder.
// The views are looked up when an announcement comes (Menu::main, Spectre::main, CameraController::main):
// a scene without one of them (a test's, say) simply shows nothing of it. What they show of the round
// they read from Recorder::round() as the announcement comes; nothing here writes the round.
//
// Main thread only, like the recorder's events.
#pragma once

class Menu;
class Recorder;

namespace RoundPresenter {

// Binds `recorder` to the screens; `menu` (may be null) enters the steps its step change leaves, and its
// start-over brings the donation panel when due. Once per scene, after the recorder and the menu are made
// and before the first frame.
void Bind(Recorder& recorder, Menu* menu);

}  // namespace RoundPresenter
