// The Otsu binariser as a scene component: the same five operations as OtsuThreshold, making its
// textures RGBA8 without a mip chain and with point filtering (a binarised picture keeps hard edges).
#pragma once

#include "lab/OtsuThreshold.h"
#include "platform/Scene.h"

class OtsuThresholdComponent : public Component, public OtsuThreshold {
  public:
    OtsuThresholdComponent() {
        mipChain_ = false;
        pointFilter_ = true;
    }
};
