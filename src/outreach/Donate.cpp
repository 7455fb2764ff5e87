#include "outreach/Donate.h"

#include <algorithm>

#include "outreach/BarDonationInfo.h"
#include "outreach/RateThisApp.h"
#include "outreach/Schedule.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/ObjectTemplates.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"

namespace {

const bool g_reset = Scene::AddStaticReset([] { Donate::main = nullptr; });

constexpr int kMaxRequests = 5;
constexpr float kMaxHeight = 1750.f;
// Bars made from one reply. A panel shows a handful; a reply just under the size limit can list some
// fifteen thousand entries, whose bars took a third of a second of one frame to make (and stayed in the
// scene for the run). The check still covers every entry of the reply.
constexpr size_t kMaxBars = 100;

std::string DoubleBackslashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

std::string WithoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

const ObjectTemplate* TemplateFor(DonationString::Type type) {
    if (!ObjectTemplates::main) return nullptr;
    switch (type) {
        case DonationString::Type::LinkSimple:
            return &ObjectTemplates::main->pfb_BarDonationInfoLinkSimple;
        case DonationString::Type::LinkButton:
            return &ObjectTemplates::main->pfb_BarDonationInfoLinkButton;
        case DonationString::Type::Card:
            return &ObjectTemplates::main->pfb_BarDonationInfoCard;
    }
    return nullptr;
}

}  // namespace

void Donate::Awake() {
    if (!main) main = this;
}

void Donate::OnDestroy() {
    if (main == this) main = nullptr;
}

void Donate::Start() {
    GetDonationInfo();
    LoadSchedule();
}

void Donate::GetDonationInfo() {
    RestartTask(cor_GetDonatioanInfo, FetchTask());
}

Task Donate::FetchTask() {
    if (!settings) settings = DonationSettings::Load();
    if (!settings->HasEndpoint()) {
        if (!noEndpointLogged_) {
            noEndpointLogged_ = true;
            Log::Warning("Donation: " + settings->problem);
        }
        fetchOutcome = "no address";
        cor_GetDonatioanInfo.Reset();
        co_return;
    }
    // The request JSON, kept as sent for the reply check.
    const std::string requestJson = UserInfoForDonate{Globals::uniqueID, Locale::Current()}.ToJson();
    HttpRequest request;
    request.url = settings->endpoint;
    request.form = {{"getdonationinfo", requestJson}};
    request.timeoutSeconds = requestTimeout;
    request.caFile = settings->caFile;
    reconnectAttepts = Schedule::After(reconnectAttepts, 1);
    std::shared_ptr<HttpCall> call = Http::Post(request);
    // The condition holds a plain pointer: the call lives in this frame for the whole wait (and gcc 12
    // destroys captures of a temporary awaitable twice, which a trivially destructible lambda survives).
    HttpCall* pending = call.get();
    co_await Until{[pending] { return pending->IsDone(); }};

    if (call->outcome() == HttpOutcome::ConnectionError) {
        Log::Warning("Donation request failed: " + call->errorText());
        fetchOutcome = "no reply";
        if (!isDonationInit && reconnectAttepts < kMaxRequests) GetDonationInfo();
        co_return;
    }
    if (call->outcome() == HttpOutcome::TooLarge) {
        // A server did answer: a rejected reply, not a reason to ask again.
        Log::Warning("Donation reply rejected: " + call->errorText());
        fetchOutcome = "too large";
        SetDonateButton(false);
        cor_GetDonatioanInfo.Reset();
        co_return;
    }

    DonationReply reply = DonationReply::Read(call->body(), requestJson, settings->secret);
    switch (reply.result) {
        case DonationReply::Result::NoMarker:
            fetchOutcome = "no marker";
            SetDonateButton(false);
            break;
        case DonationReply::Result::NoContent:
            fetchOutcome = "no content";
            SetDonateButton(false);
            break;
        case DonationReply::Result::Unreadable:
            Log::Warning("Donation reply has no readable content; it is ignored");
            fetchOutcome = "unreadable";
            SetDonateButton(false);
            break;
        case DonationReply::Result::Content:
            FillPanel(reply.info);
            if (reply.checkPassed) isDonationInit = true;
            fetchOutcome = reply.checkPassed ? "accepted" : "check failed";
            SetDonateButton(isDonationInit);
            break;
    }
    cor_GetDonatioanInfo.Reset();
}

void Donate::FillPanel(const DonationInfo& info) {
    if (txt_Title) txt_Title->text = info.title;
    if (txt_Appeal) txt_Appeal->text = info.appeal;
    Clear();
    if (info.donationStrings.size() > kMaxBars)
        Log::Warning("Donation reply has " + std::to_string(info.donationStrings.size()) +
                     " entries; the panel shows the first " + std::to_string(kMaxBars));
    for (size_t k = 0; k < info.donationStrings.size() && k < kMaxBars; ++k) {
        const DonationString& entry = info.donationStrings[k];
        const ObjectTemplate* pfb = TemplateFor(entry.type);
        if (!pfb || !*pfb || !rt_Content) continue;
        GameObject* object = scene().Instantiate(*pfb, nullptr);
        auto* bar = object ? object->GetComponent<BarDonationInfo>() : nullptr;
        if (!bar) {
            Log::Error("Donation bar template without a BarDonationInfo: " + pfb->name);
            if (object) Destroy(object);
            continue;
        }
        if (entry.type == DonationString::Type::Card) bar->cardNumber = WithoutSpaces(entry.text);
        if (bar->txt_Title) {
            bar->txt_Title->text = DoubleBackslashes(entry.title);
            bar->txt_Title->color = entry.titleColor;
        }
        if (bar->txt_Text) {
            bar->txt_Text->text = DoubleBackslashes(entry.text);
            bar->txt_Text->color = entry.textColor;
        }
        bar->str_Url = DoubleBackslashes(entry.url);
        object->SetParent(rt_Content->gameObject(), true);
        object->transform()->localScale = glm::vec3(1.f);
    }
}

void Donate::LoadSchedule() {
    if (scheduleLoaded_) return;
    scheduleLoaded_ = true;
    if (!Prefs::HasKey("NextDonateShow")) {
        nextDonateShow = Schedule::After(Globals::systemCounter, 5);
        Prefs::SetInt("NextDonateShow", nextDonateShow);
        return;
    }
    nextDonateShow = Prefs::GetInt("NextDonateShow");
    donateRound = -1;
    if (nextDonateShow >= 1) donateRound = Random::Range(2, 4);
}

void Donate::SetNextShow(int nextCounter) {
    // A change that comes before this component's own start-up (the rate prompt's, when it runs first)
    // must apply to the stored value, not overwrite it.
    LoadSchedule();
    if (nextDonateShow < 0) return;
    nextDonateShow = nextCounter;
    Prefs::SetInt("NextDonateShow", nextDonateShow);
}

void Donate::DontShowAgainDonationLabel(bool state) {
    LoadSchedule();
    nextDonateShow = state ? -1 : Schedule::After(Globals::systemCounter, 4);
    donateRound = -1;
    Prefs::SetInt("NextDonateShow", nextDonateShow);
}

bool Donate::ShowOnSchedule() {
    if (!isDonationInit) return false;
    // At most once a run, also when the start counts have run up to the largest int.
    if (isShowed) return false;
    if (Globals::systemCounter < nextDonateShow) return false;
    if (Globals::roundCounter < donateRound || donateRound < 1) return false;
    SetNextShow(Schedule::After(Globals::systemCounter, 4));
    if (RateThisApp::main) RateThisApp::main->SetNextShow(Schedule::After(Globals::systemCounter, 2));
    if (lab_DonateInfo) lab_DonateInfo->Show(0.8f);
    ShowFooter(true);
    isShowed = true;
    return true;
}

void Donate::ShowByKey() {
    // Only a checked reply is shown: without one the panel is empty, or holds texts and card numbers
    // that no trusted server vouched for.
    if (nextDonateShow < 0 || !isDonationInit) return;
    ShowPanel();
}

void Donate::ShowPanel() {
    if (lab_DonateInfo) lab_DonateInfo->Show();
    ShowFooter(true);
}

void Donate::RefreshConstraints() {
    if (!rt_ScrollView || !rt_Content || !rt_Main) return;
    float scroll = std::clamp(rt_Content->size().y, 0.f, kMaxHeight) + 5.f;
    rt_ScrollView->SetSize({rt_ScrollView->size().x, scroll});
    rt_Main->SetSize({rt_Main->size().x, std::clamp(scroll, 0.f, kMaxHeight)});
}

void Donate::LateUpdate() {
    if (!rt_ScrollView || !rt_Content) return;
    if (rt_Content->size().y + 5.f != rt_ScrollView->size().y) RefreshConstraints();
}

void Donate::ShowFooter(bool state) {
    if (!rt_footer) return;
    rt_footer->gameObject()->SetActive(state);
    rt_footer->gameObject()->SetAsLastSibling();
}

void Donate::Clear() {
    if (!rt_Content) return;
    // Bars switched off by the scene stay; a hidden (deactivated) panel still has its bars cleared.
    for (BarDonationInfo* bar : rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>(true))
        if (bar->gameObject()->activeSelf()) Destroy(bar->gameObject());
}
