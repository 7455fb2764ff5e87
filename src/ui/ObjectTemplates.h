// The holder of the object templates code instantiates: the donation panel's three kinds of entry bar
// and the toast message. Publishes itself in `main` at creation (the first instance wins).
#pragma once

#include "platform/Scene.h"

class ObjectTemplates : public Component {
  public:
    static inline ObjectTemplates* main = nullptr;

    ObjectTemplate pfb_BarDonationInfoCard;
    ObjectTemplate pfb_BarDonationInfoLinkButton;
    ObjectTemplate pfb_BarDonationInfoLinkSimple;
    ObjectTemplate pfb_ToastMessage;

    void Awake() override {
        if (!main) main = this;
    }
    void OnDestroy() override {
        if (main == this) main = nullptr;
    }
};
