/*
 * Fits a scene-built panel's scroll view and frame to its content by comparing heights in
 * LateUpdate. The first instance to wake is main until it is destroyed or the statics are reset.
 */
#include "outreach/LabelInfoDonation.h"

#include <algorithm>

#include "outreach/BarDonationInfo.h"
#include "platform/Log.h"
#include "platform/ui/RectTransform.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { LabelInfoDonation::main = nullptr; });
constexpr float kMaxHeight = 1750.f;
}  // namespace

void LabelInfoDonation::Awake() {
    if (!main) main = this;
}

void LabelInfoDonation::OnDestroy() {
    if (main == this) main = nullptr;
}

void LabelInfoDonation::RefreshConstraints() {
    if (!rt_ScrollView || !rt_Content || !rt_Main) return;
    // Content 800 high gives 805 for both scroll view and frame; at 1750 the scroll view gets 1755
    // while the frame stops at 1750.
    float scroll = std::clamp(rt_Content->size().y, 0.f, kMaxHeight) + 5.f;
    rt_ScrollView->SetSize({rt_ScrollView->size().x, scroll});
    rt_Main->SetSize({rt_Main->size().x, std::clamp(scroll, 0.f, kMaxHeight)});
}

void LabelInfoDonation::LateUpdate() {
    if (!rt_ScrollView || !rt_Content) return;
    // The 5 repeats the margin added in RefreshConstraints; changing only one of them would cause
    // a refit every frame.
    if (rt_Content->size().y + 5.f != rt_ScrollView->size().y) {
        RefreshConstraints();
        Log::Info("Constraints refreshed");
    }
}

void LabelInfoDonation::ShowFooter(bool state) {
    if (!rt_footer) return;
    rt_footer->gameObject()->SetActive(state);
    rt_footer->gameObject()->SetAsLastSibling();
}

void LabelInfoDonation::Clear() {
    if (!rt_Content) return;
    // Bars switched off by the scene stay; a hidden (deactivated) panel still has its bars cleared.
    for (BarDonationInfo* bar : rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>(true))
        if (bar->gameObject()->activeSelf()) Destroy(bar->gameObject());
}
