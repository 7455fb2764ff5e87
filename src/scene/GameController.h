// The desktop's additions to the game's controls: the no-microphone panel when the capture never starts,
// and the step-3 tip giving way to the step-4 one.
//
// A key acts only where its button is shown and interactable, through the same event lists a click
// fires. Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

class UI_LabelEasing;

class GameController : public Component {
  public:
    static inline GameController* main = nullptr;

    // Shown when the microphone could not start (no device, or no first sample).
    Ref<UI_LabelEasing> label_NoMicrophone;
    // The step-3 tip: its set stays shown at step 4, where the step-4 tip takes its place.
    Ref<UI_LabelEasing> label_ResultTip;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    bool noMicShown_ = false;
};
