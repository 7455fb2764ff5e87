// The headless runtime: a scene stepped frame by frame on a virtual clock, with no window, GPU or audio
// device. Tests build a scene, step it, and look at fields, log lines and the lists the headless backends
// keep. Each frame stands for `frameSeconds` of real time.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/Scene.h"

class HeadlessRuntime {
  public:
    explicit HeadlessRuntime(float frameSeconds = 1.f / 60.f) : frameSeconds_(frameSeconds) {}

    Scene& scene() { return scene_; }
    float frameSeconds() const { return frameSeconds_; }
    void SetFrameSeconds(float seconds) { frameSeconds_ = seconds; }

    void Load(const std::function<void(Scene&)>& build) { scene_.Load(build); }

    // Runs `frames` frames.
    void Step(int frames = 1) {
        for (int i = 0; i < frames && !scene_.quitRequested(); ++i) scene_.Frame(frameSeconds_);
    }
    // Runs frames until at least `seconds` of real time have passed.
    void StepSeconds(float seconds) {
        double end = scene_.clock.realtimeSinceStartup + double(seconds) - 1e-9;
        while (scene_.clock.realtimeSinceStartup < end && !scene_.quitRequested())
            scene_.Frame(frameSeconds_);
    }
    // Runs the game window's loop on the virtual clock for `seconds`: at every tick of frameSeconds the
    // scene gets a frame only when it wants one (Scene::SecondsUntilNextFrame with the window's rest
    // probe of `restSeconds`), the ticks between go onto its clocks at rest, and a frame draws only when
    // something changed (FrameDraw::WhenChanged). Scene::drawnFrames() counts what it drew.
    void RunLoop(float seconds, double restSeconds = 0.1) {
        const double end = scene_.clock.realtimeSinceStartup + double(seconds) - 1e-9;
        while (scene_.clock.realtimeSinceStartup < end && !scene_.quitRequested()) {
            const double left = end - scene_.clock.realtimeSinceStartup;
            const double wait = std::min(scene_.SecondsUntilNextFrame(restSeconds), left);
            // Whole ticks, rounded up: a timed task is never woken before it is due.
            const double ticks = std::max(1.0, std::ceil(wait / double(frameSeconds_) - 1e-6));
            if (ticks * double(frameSeconds_) > left + double(frameSeconds_)) {
                scene_.Rest(left);
                break;
            }
            scene_.Rest((ticks - 1.0) * double(frameSeconds_));
            scene_.Frame(frameSeconds_, FrameDraw::WhenChanged);
        }
    }
    // Runs frames until the condition holds or `maxFrames` have run; true when it held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 100000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            if (scene_.quitRequested()) return false;
            scene_.Frame(frameSeconds_);
        }
        return condition();
    }

  private:
    float frameSeconds_;
    Scene scene_;
};
