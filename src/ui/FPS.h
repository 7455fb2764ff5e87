// A frame-rate readout: "Fps: " and the rate measured over the last half second (real-time clock), with
// two decimals, written every frame.
#pragma once

#include "platform/Scene.h"

class Text;

class FPS : public Component {
  public:
    float updateInterval = 0.5f;
    float lastInterval = 0.f;
    int frames = 0;
    float fps = 0.f;
    Text* text = nullptr;

    void Start() override;
    void Update() override;
};
