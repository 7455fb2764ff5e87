// App-wide values computed or counted by the game itself. The Globals component's start-up step fills
// them (and Settings) when the scene loads, before any other component reads them.
#pragma once

#include <string>

class Canvas;

class Globals {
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
};
