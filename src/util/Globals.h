// App-wide values computed or counted by the game itself, and the component whose start-up step fills
// them (and Settings) when the scene loads.
//
// The start-up step runs in Awake, so the scene builder creates the Globals object first: Awake runs in
// creation order, and every other component may read Settings and Globals from its own Awake on.
// Tearing down a scene puts these fields and Settings back to their initial values.
//
// Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

// The UI toolkit's root surface.
class Canvas;

class Globals : public Component {
  public:
    // The UI canvas of the scene object named "Canvas"; none until the start-up step finds it.
    static inline Canvas* canvas = nullptr;
    // Samples in one window of the volume envelope: sampleRate / 10 (2205 at 22050 Hz).
    static inline int samplesWindowSize = 2205;
    // App starts on this installation, this one included.
    static inline int systemCounter = 0;
    // Identifier of this installation: 32 lower-case hexadecimal digits.
    static inline std::string uniqueID;
    // Rounds finished in this run (incremented when the final solve is shown).
    static inline int roundCounter = 0;
    // Choices of the settings screen that this start found missing or out of range and set back to their
    // first-run values (the game tells the player).
    static inline int settingsRepaired = 0;

    // The start-up step: target frame rate, the canvas, the start-up values of Settings, then either the
    // first run's seeding of the preferences store or the stored choices of a later run.
    void Awake() override;

    // Step 5 or 6 of the start-up: count this start and load the stored choices (a later run), or seed the
    // store with the start-up values (the first run). Settings must hold the start-up values.
    static void LoadOrSeedStore();

    // The user's stored choices into Settings and the identifier into uniqueID, for a later run: a key
    // that is missing, of another type or out of range (slice length outside 1.0-3.0 s, a negative
    // microphone, an identifier that is not 32 hexadecimal digits) takes its first-run value, the value
    // Settings holds when this is called, and is written back, with one warning line.
    static void LoadStoredChoices();

    // Puts every field above back to its initial value.
    static void ResetStatics();
};
