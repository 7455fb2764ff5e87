// The clock the audio services pace themselves by where no device does it: the headless microphone, the
// file microphone and players without an output device. By default it is the current scene's real-time
// clock (virtual in the headless runtime, SDL's in the game), so all of them follow the frames. Seconds.
// Main thread only.
#pragma once

#include <functional>

namespace AudioClock {

// Seconds on the installed clock (0 without a scene and without an installed function).
double Now();

// Installs another clock (tests, benchmarks); an empty function goes back to the scene's clock.
void Set(std::function<double()> clock);

}  // namespace AudioClock
