/*
 * Drives the donation panel in a headless game against a fake HTTP backend, from the request sent
 * at game start to the bars, texts and button state that the reply leaves behind. StartGame
 * already begins the fetch, so fake->respond and the environment variables are set before it.
 * FinishFetch then runs the fetch to its end, and one more Step comes before bars are counted.
 * Results are read from the requests the fake recorded, from buttonStates and isDonationInit, and
 * from captured log lines. Other tests check the layout, footer, clearing, opened addresses and
 * copy toast.
 */
#include <gtest/gtest.h>

#include "OutreachFixture.h"
#include "outreach/LabelInfoDonation.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "ui/Lang.h"
#include "ui/ToastMessage.h"

using namespace outreachtest;

namespace {

class DonateFetch : public OutreachFixture {
  protected:
    // The search leaves out bars whose object is switched off; a test that needs those too passes
    // true to GetComponentsInChildren itself. Results follow child order, so index 0 is the bar of
    // the first reply entry.
    std::vector<BarDonationInfo*> Bars() const {
        return donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>();
    }
};

}  // namespace

// The first request counts towards the five, so four retries follow it. buttonStates stays empty
// here, whereas a reply that arrives and is rejected records one false.
TEST_F(DonateFetch, ConnectionErrorsAreRetriedAtOnceUpToFiveRequests) {
    fake->respond = [](const HttpRequest&) {
        return FakeHttp::Fail("Could not resolve host: donate.invalid");
    };
    // Capturing starts before StartGame so that the warning of the very first attempt is counted
    // with the others.
    LogCapture log;
    StartGame();
    FinishFetch();
    EXPECT_EQ(fake->requests.size(), 5u);
    EXPECT_EQ(donate->reconnectAttepts, 5);
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Could not resolve host"));
    EXPECT_TRUE(buttonStates.empty()) << "connection errors alone leave the Donate button as it was";
    EXPECT_FALSE(donate->isDonationInit);
    rt->Step(30);
    EXPECT_EQ(fake->requests.size(), 5u) << "nothing fetches again later in the run";
}

TEST_F(DonateFetch, RequestCarriesTheFormTheAddressTheTimeOutAndTheCaFile) {
    setenv("TALOMIR_DONATION_CA", "/etc/test-ca.pem", 1);
    // An empty id makes the game create one during the run. The expected form text is therefore
    // built from Globals::uniqueID afterwards, and only its length of 32 is fixed.
    Globals::uniqueID.clear();
    StartGame();
    FinishFetch();
    ASSERT_EQ(fake->requests.size(), 1u);
    const HttpRequest& r = fake->requests[0];
    EXPECT_EQ(r.url, "https://donate.invalid/games/talomir/talomir.php");
    ASSERT_EQ(r.form.size(), 1u);
    EXPECT_EQ(r.form[0].first, "getdonationinfo");
    // sysLang travels as the number of the language, without quotes, while the id is a JSON
    // string. The text is compared whole because the reply's hash is computed over exactly these
    // characters.
    EXPECT_EQ(r.form[0].second, "{\"uniqueID\":\"" + Globals::uniqueID +
                                    "\",\"sysLang\":" + std::to_string(int(Locale::Current())) + "}");
    EXPECT_EQ(Globals::uniqueID.size(), 32u);
    EXPECT_DOUBLE_EQ(r.timeoutSeconds, 10.0);
    EXPECT_EQ(r.caFile, "/etc/test-ca.pem");
    // The limit is 1 << 20 = 1048576 bytes. The size case among the rejected replies sends 2 << 20
    // spaces to go beyond it.
    EXPECT_EQ(r.maxBodyBytes, size_t(1) << 20);
}

TEST_F(DonateFetch, AnAcceptedReplyFillsThePanelAndSwitchesTheButtonOn) {
    // These are raw strings, so a doubled backslash is JSON's escape for a single one: the title
    // arrives as "Card", one backslash, "one", and the second entry's url also holds one
    // backslash.
    const std::string entries =
        R"([{"type":0,"title":"Card \\ one","titleColor":{"r":1,"g":0,"b":0,"a":1},"text":"1234 5678 9012 3456",)"
        R"("textColor":{"r":0,"g":1,"b":0,"a":1},"url":""},)"
        R"({"type":1,"title":"Site","text":"Open","url":"https://example.org/a\\b"},)"
        R"({"type":2,"title":"Ignored","text":"Simple"}])";
    fake->respond = [&](const HttpRequest& r) {
        // The third argument is what the hash covers: the three entry texts joined in reply order,
        // with no separator and with the card number's spaces kept.
        return FakeHttp::ReplyWith(
            SignedReply(RequestJson(r), entries, "1234 5678 9012 3456OpenSimple", 1, "A \\\\ title"));
    };
    StartGame();
    FinishFetch();
    rt->Step();
    EXPECT_TRUE(donate->isDonationInit);
    EXPECT_EQ(buttonStates, std::vector<bool>{true});
    // Here the C++ literal holds one backslash. The reply carried it escaped as two, so the panel
    // title is decoded but, unlike the entry titles and urls, not doubled.
    EXPECT_EQ(donate->txt_Title->text, "A \\ title") << "the panel title is shown as it came";
    EXPECT_EQ(donate->txt_Appeal->text, "Every bit helps");
    auto bars = Bars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]->gameObject()->name, "BarCard");
    // The number to be copied loses its spaces, while the visible text below keeps them as
    // received.
    EXPECT_EQ(bars[0]->cardNumber, "1234567890123456");
    EXPECT_EQ(bars[0]->txt_Text->text, "1234 5678 9012 3456");
    EXPECT_EQ(bars[0]->txt_Title->text, "Card \\\\ one") << "entry titles get their backslashes doubled";
    EXPECT_EQ(bars[0]->txt_Title->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(bars[0]->txt_Text->color, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(bars[1]->gameObject()->name, "BarLinkButton");
    // One backslash came in the url and two are expected, the same doubling that the entry titles
    // get.
    EXPECT_EQ(bars[1]->str_Url, "https://example.org/a\\\\b");
    EXPECT_EQ(bars[1]->txt_Title->color, glm::vec4(0.f)) << "no colour: fully transparent";
    EXPECT_EQ(bars[2]->gameObject()->name, "BarLinkSimple");
    EXPECT_EQ(bars[2]->txt_Title, nullptr);
    EXPECT_EQ(bars[2]->cardNumber, "") << "only cards get a card number";
    for (auto* bar : bars) {
        EXPECT_EQ(bar->gameObject()->parent(), donate->rt_Content->gameObject());
        EXPECT_EQ(bar->transform()->localScale, glm::vec3(1.f));
    }
    // The last bar must also be the last child, so bars are added behind whatever the content
    // object already holds.
    EXPECT_EQ(bars[2]->gameObject()->GetSiblingIndex(), donate->rt_Content->gameObject()->childCount() - 1)
        << "bars go last, in reply order";
}

TEST_F(DonateFetch, RejectedRepliesSwitchTheButtonOffAndAreNeverRetried) {
    // Each case answers the request text it is given, since a valid hash depends on that text.
    // filled separates replies dropped before the panel is touched from those that fail only the
    // hash check: the latter still show their texts and bars, yet never count as initialised.
    struct Case {
        const char* what;
        std::function<FakeHttp::Answer(const std::string& request)> answer;
        bool filled;  // the panel's texts and bars come from the reply
    };
    const Case cases[] = {
        {"an error page", [](const std::string&) { return FakeHttp::ReplyWith("<h1>Not Found</h1>", 404); },
         false},
        {"CR LF lines",
         [](const std::string& q) {
             std::string body = SignedReply(q);
             // After the insertion the line feed sits at at + 1, so the search resumes at at + 2.
             // A smaller step would find the same line feed again and never end.
             for (size_t at = 0; (at = body.find('\n', at)) != std::string::npos; at += 2)
                 body.insert(at, "\r");
             return FakeHttp::ReplyWith(body);
         },
         false},
        {"placeType -1",
         [](const std::string& q) { return FakeHttp::ReplyWith(SignedReply(q, "[]", "", -1)); }, false},
        {"no readable JSON", [](const std::string&) { return FakeHttp::ReplyWith("{json}\n{\"title\":\n"); },
         false},
        {"an entry of an unknown type",
         [](const std::string& q) {
             return FakeHttp::ReplyWith(SignedReply(q, R"([{"type":7,"text":"x"}])", "x"));
         },
         false},
        {"over the size limit",
         [](const std::string&) { return FakeHttp::ReplyWith("{json}\n" + std::string(2 << 20, ' ')); },
         false},
        {"a wrong hash",
         [](const std::string& q) {
             std::string body = SignedReply(q);
             // The searched text "hash":" is 8 characters long, so + 8 lands on the first hash
             // digit. Flipping its lowest bit always changes it, for instance '0' to '1', and
             // leaves the JSON readable.
             body[body.find("\"hash\":\"") + 8] ^= 1;
             return FakeHttp::ReplyWith(body);
         },
         true},
        {"a hash in upper case",
         [](const std::string& q) {
             std::string body = SignedReply(q);
             size_t at = body.find("\"hash\":\"") + 8;
             // An MD5 in hexadecimal has 32 digits. Only their case changes, so this reply fails
             // because the comparison is exact and not because the value differs.
             for (size_t i = at; i < at + 32; ++i)
                 body[i] = char(std::toupper(static_cast<unsigned char>(body[i])));
             return FakeHttp::ReplyWith(body);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded requests are emptied for each case, otherwise the expected count of one
        // would hold for the first case alone.
        fake->requests.clear();
        fake->respond = [&](const HttpRequest& r) { return c.answer(RequestJson(r)); };
        StartGame();
        FinishFetch();
        EXPECT_EQ(fake->requests.size(), 1u);
        EXPECT_EQ(buttonStates, std::vector<bool>{false});
        EXPECT_FALSE(donate->isDonationInit);
        EXPECT_EQ(donate->txt_Title->text == "Support Talomir", c.filled);
        // The || stops at the first true, so all three games are finished only while the panel
        // stays hidden, and one showing is enough to fail.
        EXPECT_FALSE(FinishGame() || FinishGame() || FinishGame()) << "never shown by the schedule";
    }
}

TEST_F(DonateFetch, WithoutAnAddressNothingIsRequestedAndTheLogSaysSoOnce) {
    unsetenv("TALOMIR_DONATION_URL");
    LogCapture log;
    StartGame();
    FinishFetch();
    // Five more frames show that the warning is given once and not repeated on every frame.
    rt->Step(5);
    EXPECT_TRUE(fake->requests.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("TALOMIR_DONATION_URL"));

    // The second half changes the variable and starts the game again, which works because the
    // settings are read anew at each start. An address with the wrong scheme is treated like a
    // missing one: no request, only a warning.
    setenv("TALOMIR_DONATION_URL", "http://donate.invalid", 1);
    log.Clear();
    StartGame();
    FinishFetch();
    EXPECT_TRUE(fake->requests.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not an https address"));
}

TEST_F(DonateFetch, TheGameKeepsRunningFramesWhileTheReplyIsOnItsWay) {
    fake->respond = [](const HttpRequest& r) {
        auto a = FakeHttp::ReplyWith(SignedReply(RequestJson(r)));
        a.delayFrames = 30;
        return a;
    };
    // rt is emptied here and used again straight after StartGame, which therefore builds a new
    // runtime.
    rt.reset();
    StartGame();
    // The fake's delay is counted by Tick, called here from the input slot once per frame. The
    // hook goes in after StartGame because the slots belong to the scene created there. If the
    // game blocked while waiting, no frames would run and the reply would not come.
    rt->scene().slots.input.push_back([this] { fake->Tick(); });
    uint64_t before = rt->scene().clock.frameCount;
    FinishFetch();
    // The bound is one below the delay of 30 frames, so the exact frame on which the reply is
    // noticed may differ by one.
    EXPECT_GE(rt->scene().clock.frameCount - before, 29u);
    EXPECT_TRUE(donate->isDonationInit);
}

TEST_F(DonateFetch, StoppingTheFetchDropsTheRequest) {
    std::shared_ptr<HttpCallState> seen;
    // This backend never answers; it only hands out the call state, leaving the request open until
    // the panel goes away. The shared pointer keeps that state readable after the panel has been
    // destroyed.
    struct Spy : HttpBackend {
        std::shared_ptr<HttpCallState>* seen;
        void Start(const HttpRequest&, std::shared_ptr<HttpCallState> state) override { *seen = state; }
    };
    auto spy = std::make_shared<Spy>();
    spy->seen = &seen;
    Http::SetBackend(spy);
    StartGame();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->cancelled);
    rt->scene().Destroy(donate->gameObject());
    // The cancel flag is read after a full frame, once the destruction has been carried through.
    rt->Step();
    EXPECT_TRUE(seen->cancelled) << "the worker is told to stop";
}

TEST_F(DonateFetch, HeightsFollowTheContentWithinTheLimit) {
    StartGame();
    struct Case {
        float content, scroll, frame;
    };
    // The numbers fit a content height held between 0 and 1750, plus 5 for the scroll view, while
    // the frame itself stops at 1750. A content of 2000 gives 1750 + 5 = 1755 for the scroll view
    // but 1750 for the frame; -50 counts as 0 and gives 5 for both.
    for (const Case& c : {Case{1000, 1005, 1005}, Case{2000, 1755, 1750}, Case{-50, 5, 5}, Case{0, 5, 5}}) {
        donate->rt_Content->SetSize({900, c.content});
        rt->Step();
        EXPECT_FLOAT_EQ(donate->rt_ScrollView->size().y, c.scroll) << c.content;
        EXPECT_FLOAT_EQ(donate->rt_Main->size().y, c.frame) << c.content;
        EXPECT_FLOAT_EQ(donate->rt_ScrollView->size().x, 900.f);
    }
}

TEST_F(DonateFetch, LabelInfoDonationRefitsOnlyWhenTheContentChanged) {
    LabelInfoDonation* info = nullptr;
    HeadlessRuntime runtime;
    runtime.Load([&](Scene& s) {
        info = s.CreateObject("LabelInfoDonation")->AddComponent<LabelInfoDonation>();
        // Main starts at 900, not at the 805 a refit would give it, so an unwanted refit shows up
        // in its height as well as in the log.
        info->rt_Main = Rect(s, info->gameObject(), "Main", {900, 900});
        info->rt_ScrollView = Rect(s, info->rt_Main->gameObject(), "Scroll", {900, 805});
        info->rt_Content = Rect(s, info->rt_ScrollView->gameObject(), "Content", {900, 800});
        info->rt_footer = Rect(s, info->rt_Content->gameObject(), "Footer", {900, 100});
        Rect(s, info->rt_Content->gameObject(), "Other", {900, 100});
    });
    EXPECT_EQ(LabelInfoDonation::main, info);
    LogCapture log;
    runtime.Step(3);
    EXPECT_FALSE(log.Contains("Constraints refreshed")) << "content = scroll view - 5: no refit";
    EXPECT_FLOAT_EQ(info->rt_Main->size().y, 900.f);
    info->rt_Content->SetSize({900, 1200});
    runtime.Step(3);
    // Three frames but one log line: the first refit brings the scroll view to 1200 + 5 = 1205,
    // and the following frames find nothing left to change.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Constraints refreshed"));
    EXPECT_FLOAT_EQ(info->rt_Main->size().y, 1205.f);
    info->ShowFooter(true);
    // The footer was created before "Other"; showing it moves it behind, to index 1 of two
    // children.
    EXPECT_EQ(info->rt_footer->gameObject()->GetSiblingIndex(), 1);
}

TEST_F(DonateFetch, FooterGoesAfterTheBarsAndClearRemovesOnlyActiveBars) {
    const std::string entries = R"([{"type":0,"text":"1"},{"type":2,"text":"2"}])";
    fake->respond = [&](const HttpRequest& r) {
        return FakeHttp::ReplyWith(SignedReply(RequestJson(r), entries, "12"));
    };
    StartGame();
    FinishFetch();
    rt->Step();
    auto bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    donate->ShowFooter(true);
    EXPECT_TRUE(donate->rt_footer->gameObject()->activeSelf());
    EXPECT_EQ(donate->rt_footer->gameObject()->GetSiblingIndex(),
              donate->rt_Content->gameObject()->childCount() - 1);
    donate->ShowFooter(false);
    EXPECT_FALSE(donate->rt_footer->gameObject()->activeSelf());

    bars[1]->gameObject()->SetActive(false);
    donate->Clear();
    rt->Step();
    // Passing true includes objects that are switched off, without which the surviving bar could
    // not be seen.
    auto left = donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>(true);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], bars[1]);
    EXPECT_NE(donate->txt_Title->gameObject()->parent(), nullptr) << "the panel's own texts stay";

    // A hidden panel (its object switched off) is cleared all the same.
    bars[1]->gameObject()->SetActive(true);
    donate->lab_DonateInfo->gameObject()->SetActive(false);
    // The bar's own switch is on again although the panel above it is off, so Clear must go by the
    // bar's own state and not by whether it is visible.
    donate->Clear();
    rt->Step();
    EXPECT_TRUE(donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>(true).empty());
}

TEST_F(DonateFetch, AReplyOfMoreEntriesThanAPanelHoldsMakesTheFirstHundredBarsAndIsCheckedWhole) {
    std::string entries = "[", texts;
    for (int k = 0; k < 250; ++k) {
        entries += std::string(k ? "," : "") + R"({"type":2,"text":")" + std::to_string(k) + "\"}";
        texts += std::to_string(k);
    }
    entries += "]";
    for (bool signedWhole : {true, false}) {
        SCOPED_TRACE(signedWhole ? "signed over every entry" : "signed over the first hundred");
        fake->respond = [&](const HttpRequest& r) {
            // The numbers 0 to 99 take 10 + 90 * 2 = 190 characters, so substr(0, 190) is exactly
            // the texts of the first hundred entries. Both replies fill the same hundred bars, but
            // only the hash over all 250 texts is accepted.
            return FakeHttp::ReplyWith(
                SignedReply(RequestJson(r), entries, signedWhole ? texts : texts.substr(0, 190)));
        };
        LogCapture log;
        StartGame();
        FinishFetch();
        rt->Step();
        auto bars = Bars();
        ASSERT_EQ(bars.size(), 100u);
        EXPECT_EQ(bars.back()->txt_Text->text, "99");
        EXPECT_EQ(donate->isDonationInit, signedWhole);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "250 entries; the panel shows the first 100"));
    }
}

TEST_F(DonateFetch, BarsOpenOnlyWebAddressesAndCopyTheCardNumber) {
    StartGame();
    BarDonationInfo* bar = rt->scene().CreateObject("Bar")->AddComponent<BarDonationInfo>();
    LogCapture log;
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://example.org/pay", true}, Case{"HTTP://example.org", true},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"https://", false},
          Case{"https://exa mple.org", false}, Case{"", false}, Case{"steam://run/1", false}}) {
        Browser::ClearOpened();
        bar->str_Url = c.url;
        bar->OpenURL();
        EXPECT_EQ(Browser::opened().size(), c.opened ? 1u : 0u) << c.url;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 6);
    Browser::ClearOpened();
    Text* text = rt->scene().CreateObject("UrlText")->AddComponent<Text>();
    text->text = "https://example.org/from-text";
    // str_Url still holds the refused steam address from the last case, so both openings below can
    // only come from the arguments.
    bar->OpenURL(text);
    bar->OpenURL(std::string("https://example.org/given"));
    EXPECT_EQ(Browser::opened(),
              (std::vector<std::string>{"https://example.org/from-text", "https://example.org/given"}));

    bar->cardNumber = "1234567890123456";
    bar->CopyCardNumber();
    EXPECT_EQ(Clipboard::GetText(), "1234567890123456");
}

TEST_F(DonateFetch, CopyToastSitsAboveTheButtonWithTheCopiedTexts) {
    StartGame();
    Scene& s = rt->scene();
    GameObject* canvasObject = s.Find("Canvas");
    RectTransform* button = Rect(s, canvasObject, "Copy", {200, 100});
    button->SetAnchoredPosition({100, 300});
    BarDonationInfo* bar = s.CreateObject("Bar", canvasObject)->AddComponent<BarDonationInfo>();

    LogCapture log;
    // No maker has been set at this point; the call must then warn and return without building a
    // toast.
    bar->CreateToastCopied(button);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no toast maker"));

    std::string madeWith;
    ToastMessage* toast = nullptr;
    BarDonationInfo::createToastMessage = [&](const std::string& text, glm::vec3) {
        madeWith = text;
        GameObject* o = s.CreateObject("Toast", canvasObject);
        toast = o->AddComponent<ToastMessage>();
        toast->rectTransform = o->AddComponent<RectTransform>();
        // The toast starts at the button's own position with another size, so the position checked
        // below must have been computed by CreateToastCopied.
        toast->rectTransform->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {100, 300}, {120, 60});
        toast->txt_Message = o->AddComponent<Text>();
        toast->lang = o->AddComponent<Lang>();
        // Lang starts switched off, which proves that CreateToastCopied itself enables it along
        // with filling in both texts.
        toast->lang->SetEnabled(false);
        return toast;
    };
    bar->CreateToastCopied(button);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(madeWith, "Скопировано");
    // This comes to (140, 380). With both pivots in the middle, the right edges meet at 100 + 100
    // = 140 + 60 = 200, and the toast's lower edge, 380 - 30, rests on the button's upper edge,
    // 300 + 50.
    EXPECT_EQ(toast->rectTransform->anchoredPosition(), glm::vec2(100 + (200 - 120) * 0.5f, 300 + 50 + 30));
    EXPECT_EQ(toast->lang->eng, "Copied");
    EXPECT_EQ(toast->lang->rus, "Скопировано");
    EXPECT_TRUE(toast->lang->enabled());
    EXPECT_TRUE(toast->lang->isInit);
}
