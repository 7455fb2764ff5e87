// A second donation panel with fixed content set in the scene: it only keeps its frame and scroll view
// fitted to its content, as Donate does, and logs each refit.
//
// Main thread only.
#pragma once

#include "platform/Scene.h"

class RectTransform;
class Text;

class LabelInfoDonation : public Component {
  public:
    static inline LabelInfoDonation* main = nullptr;

    RectTransform* rt_Main = nullptr;
    RectTransform* rt_ScrollView = nullptr;
    RectTransform* rt_Content = nullptr;
    Text* txt_Title = nullptr;
    Text* txt_Appeal = nullptr;
    RectTransform* rt_footer = nullptr;

    void RefreshConstraints();
    void ShowFooter(bool state);
    void Clear();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
};
