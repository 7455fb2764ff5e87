// The recording timer: the seconds since the last StartTimer, shown on the component's own UI text with
// the limit of the current step (" / 60.00" while the original is recorded, " / 10.00" for a solve). The
// recorder's automatic stops and the length test of the original read currentTime; it keeps its last
// value after StopTimer. Game clock. Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

class Text;

class Timer : public Component {
  public:
    static inline Timer* main = nullptr;

    // Seconds since the last start (the last value after a stop).
    float currentTime = 0;

    void StartTimer();
    void StopTimer();

    // "3.27 / 60.00": two decimals, a point whatever the system language.
    static std::string Format(float seconds, int stepNum);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    Text* txt = nullptr;
    double timer =
        0;  // game time of the last start (the scene clock's double, so a whole second reads whole)
    bool startFlag = false;
};
