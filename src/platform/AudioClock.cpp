/*
 * Picks the time source at each call: the installed function first, then the current scene, else
 * 0.
 */
#include "platform/AudioClock.h"

#include "platform/Scene.h"

namespace {
// Built on first use, so static initialisers can call it.
std::function<double()>& Installed() {
    static std::function<double()> clock;
    return clock;
}
}  // namespace

namespace AudioClock {

double Now() {
    if (Installed()) return Installed()();
    if (Scene* scene = Scene::Current()) return scene->clock.realtimeSinceStartup;
    return 0;
}

void Set(std::function<double()> clock) {
    Installed() = std::move(clock);
}

}  // namespace AudioClock
