// A look into the running game for whole-process tests and figures, outside the game's own paths:
//   - in the browser build the page can ask for the game's state as JSON (the round's step, the recorder's
//     flags, the panels shown, the settings, and the place of every button and slider on the canvas), so
//     a browser test taps where the game's own layout puts things, not at fixed pixels;
//   - frame intervals (real seconds from one frame to the next, as the frame loop paces them), each
//     marked with what the round was doing: in the browser on request, on the desktop written to the file
//     named by TALOMIR_FRAME_LOG when the game ends.
// Costs nothing until asked: one steady-clock read per frame. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"

class GameProbe : public Component {
  public:
    // What the round was doing during a frame.
    enum class Phase { Other, Recording, Playing };
    struct Interval {
        Phase phase;
        float seconds;
    };

    static inline GameProbe* main = nullptr;

    // Adds the probe to the scene: always in the browser build, on the desktop when TALOMIR_FRAME_LOG
    // names a file (the frame intervals are then kept from the start).
    static void AddTo(Scene& scene);

    // Starts (or stops) keeping the frame intervals; starting clears those kept.
    void KeepFrames(bool keep);
    const std::vector<Interval>& frames() const { return frames_; }
    // The state the page reads, as one JSON object.
    std::string StateJson() const;
    // The kept intervals as lines "phase milliseconds" (phase: rec, play, other).
    std::string FramesText() const;
    // Where the desktop writes its intervals at the end ("" when not asked for).
    std::string logFile;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    std::vector<Interval> frames_;
    double last_ = -1;
    bool keep_ = false;
};
