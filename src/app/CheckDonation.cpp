#include "app/CheckDonation.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "outreach/BarDonationInfo.h"
#include "outreach/Donate.h"
#include "platform/Headless.h"
#include "platform/Prefs.h"
#include "platform/net/CurlHttp.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/ObjectTemplates.h"
#include "util/Globals.h"
#include "util/Sys.h"

namespace {

using nlohmann::ordered_json;

// A bar as the panel's templates make it: a title line (not on simple links) and a text line.
ObjectTemplate BarTemplate(const std::string& name, bool title) {
    // The lambda captures by value because it runs after this function has returned. The object's
    // name matters: the output later tells the kinds of entry apart by it.
    return {name, [name, title](Scene& s, GameObject* parent) {
                GameObject* o = s.CreateObject(name, parent);
                auto* bar = o->AddComponent<BarDonationInfo>();
                bar->rt = o->AddComponent<RectTransform>();
                // Without a title the pointer is not set here, so the output code tests it before
                // reading the text.
                if (title) bar->txt_Title = s.CreateObject("Title", o)->AddComponent<Text>();
                bar->txt_Text = s.CreateObject("Text", o)->AddComponent<Text>();
                return o;
            }};
}

ordered_json Color(glm::vec4 c) {
    return ordered_json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
}

void Print(const ordered_json& result) {
    // Text from the network may hold invalid UTF-8, on which dump would throw by default; the
    // replace handler puts U+FFFD in its place. Other non-ASCII text, such as Cyrillic, is printed
    // unescaped.
    std::printf("%s\n", result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace

int RunCheckDonation(const std::optional<std::string>& url, const std::optional<std::string>& caFile) {
    DonationSettings settings = DonationSettings::Load();
    if (url) settings.endpoint = DonationSettings::EndpointFrom(*url, settings.problem);
    if (caFile) settings.caFile = *caFile;
    if (!settings.HasEndpoint()) {
        Print(
            {{"accepted", false}, {"outcome", "no address"}, {"reason", settings.problem}, {"requests", 0}});
        return 1;
    }
    Globals::uniqueID = Prefs::HasKey("UniqueID") ? Prefs::GetString("UniqueID") : Sys::GenerateUniqueID();

    CurlHttp::Install();
    Donate* donate = nullptr;
    {
        HeadlessRuntime runtime;
        runtime.Load([&](Scene& s) {
            auto* data = s.CreateObject("Data")->AddComponent<ObjectTemplates>();
            data->pfb_BarDonationInfoCard = BarTemplate("BarCard", true);
            data->pfb_BarDonationInfoLinkButton = BarTemplate("BarLinkButton", true);
            data->pfb_BarDonationInfoLinkSimple = BarTemplate("BarLinkSimple", false);
            GameObject* o = s.CreateObject("Donate");
            donate = o->AddComponent<Donate>();
            // Off, so its start-up (the schedule, which writes the preferences) does not run; the fetch is
            // started by hand below.
            donate->SetEnabled(false);
            donate->settings = settings;
            donate->rt_Content = s.CreateObject("Content", o)->AddComponent<RectTransform>();
            donate->txt_Title = s.CreateObject("Title", o)->AddComponent<Text>();
            donate->txt_Appeal = s.CreateObject("Appeal", o)->AddComponent<Text>();
        });
        donate->GetDonationInfo();
        while (donate->cor_GetDonatioanInfo.IsRunning()) {
            runtime.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        runtime.Step();  // the cleared bars go at the end of a frame

        const bool accepted = donate->isDonationInit;
        const std::string outcome = donate->fetchOutcome;
        ordered_json result{
            {"accepted", accepted}, {"outcome", outcome}, {"requests", donate->reconnectAttepts}};
        const bool filled = outcome == "accepted" || outcome == "check failed";
        if (filled) {
            result["title"] = donate->txt_Title->text;
            result["appeal"] = donate->txt_Appeal->text;
            ordered_json entries = ordered_json::array();
            for (BarDonationInfo* bar :
                 donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>()) {
                ordered_json e;
                const std::string& kind = bar->gameObject()->name;
                e["kind"] = kind == "BarCard"         ? "card"
                            : kind == "BarLinkButton" ? "link button"
                                                      : "simple link";
                if (bar->txt_Title) {
                    e["title"] = bar->txt_Title->text;
                    e["titleColor"] = Color(bar->txt_Title->color);
                }
                e["text"] = bar->txt_Text->text;
                e["textColor"] = Color(bar->txt_Text->color);
                e["url"] = bar->str_Url;
                if (kind == "BarCard") e["cardNumber"] = bar->cardNumber;
                entries.push_back(std::move(e));
            }
            result["entries"] = std::move(entries);
        }
        Print(result);
        runtime.scene().Teardown();
        CurlHttp::Shutdown();
        if (accepted) return 0;
        return outcome == "no reply" ? 4 : 3;
    }
}
