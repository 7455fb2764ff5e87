/*
 * Carries out the actions of a donation bar: opening links, copying the card number and showing a
 * toast placed against the pressed button. The toast comes from a static callback that must be
 * bound first and is cleared by the static reset registered here.
 */
#include "outreach/BarDonationInfo.h"

#include "platform/Browser.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/Lang.h"
#include "ui/ToastMessage.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { BarDonationInfo::createToastMessage = nullptr; });
}  // namespace

void BarDonationInfo::OpenURL(const std::string& url) {
    Browser::Open(url);
}

void BarDonationInfo::OpenURL(Text* textUrl) {
    if (textUrl) Browser::Open(textUrl->text);
}

void BarDonationInfo::OpenURL() {
    Browser::Open(str_Url);
}

void BarDonationInfo::CopyCardNumber() {
    Clipboard::SetText(cardNumber);
}

void BarDonationInfo::CreateToastCopied(RectTransform* rt_ButtonCopy) {
    if (!rt_ButtonCopy) return;
    if (!createToastMessage) {
        Log::Warning("CreateToastCopied: no toast maker is bound");
        return;
    }
    ToastMessage* toast = createToastMessage("Скопировано", rt_ButtonCopy->transform()->position());
    if (!toast) return;
    RectTransform* rtToast =
        toast->rectTransform ? toast->rectTransform : toast->gameObject()->GetComponent<RectTransform>();
    // The shift is added to the position the toast already has. A 200 x 60 button and a 120 x 40
    // toast give (200 - 120) / 2 = 40 across and 30 + 20 = 50 up.
    if (rtToast) {
        glm::vec2 button = rt_ButtonCopy->size();
        glm::vec2 own = rtToast->size();
        rtToast->SetAnchoredPosition(rtToast->anchoredPosition() +
                                     glm::vec2((button.x - own.x) * 0.5f, button.y * 0.5f + own.y * 0.5f));
    }
    // Both texts are set before Init is called.
    Lang* lang = toast->lang ? toast->lang : toast->gameObject()->GetComponent<Lang>();
    if (lang) {
        lang->eng = "Copied";
        lang->rus = "Скопировано";
        lang->SetEnabled(true);
        lang->Init();
    }
}
