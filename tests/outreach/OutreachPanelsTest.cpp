#include <gtest/gtest.h>

#include "OutreachFixture.h"
#include "outreach/OutreachPanels.h"
#include "platform/Clipboard.h"
#include "ui/MenuButton.h"
#include "ui/ToastMessage.h"

using namespace outreachtest;

namespace {

// The game's panels built by the builders, in a scene of their own.
class OutreachPanelsTest : public OutreachFixture {
  protected:
    void Build() {
        Prefs::Reset();
        rt = std::make_unique<HeadlessRuntime>();
        rt->Load([&](Scene& s) {
            s.CreateObject("Globals")->AddComponent<Globals>();
            GameObject* canvas = s.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            OutreachPanels::SetBarTemplates(s.CreateObject("Data")->AddComponent<ObjectTemplates>());
            donate = s.CreateObject("Donate")->AddComponent<Donate>();
            OutreachPanels::BuildDonationPanel(s, canvas, donate);
            rate = s.CreateObject("RateThisApp")->AddComponent<RateThisApp>();
            rate->url = "https://store.example/talomir";
            OutreachPanels::BuildRatePrompt(s, canvas, rate);
        });
        rt->Step();
    }
    static MenuButton* ButtonAt(GameObject* from, const std::string& path) {
        GameObject* o = from->FindChild(path);
        return o ? o->GetComponent<MenuButton>() : nullptr;
    }
};

}  // namespace

TEST_F(OutreachPanelsTest, TheDonationPanelIsFilledFromTheReplyAndItsControlsWork) {
    const std::string entries =
        R"([{"type":0,"title":"Card","text":"1234 5678"},{"type":1,"title":"Site","text":"Open","url":"https://example.org"},)"
        R"({"type":2,"text":"Simple","url":"https://example.org/simple"}])";
    // The third argument must be the three entries' texts joined in array order, without their
    // titles or addresses. If an entry's text changes, this has to change with it or the reply
    // fails its check.
    fake->respond = [&](const HttpRequest& r) {
        return FakeHttp::ReplyWith(SignedReply(RequestJson(r), entries, "1234 5678OpenSimple"));
    };
    Build();
    FinishFetch();
    rt->Step();
    ASSERT_TRUE(donate->isDonationInit);
    EXPECT_EQ(donate->txt_Title->text, "Support Talomir");
    donate->ShowPanel();
    rt->Step();
    auto bars = donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]->txt_Text->text, "1234 5678") << "the reply's texts are not replaced by a wording";

    ToastMessage* toast = nullptr;
    // Replaces the panel's way of making a toast with a bare one in the running scene, and keeps
    // the pointer to show that copying asked for it.
    BarDonationInfo::createToastMessage = [&](const std::string&, glm::vec3) {
        GameObject* o = rt->scene().CreateObject("Toast");
        toast = o->AddComponent<ToastMessage>();
        toast->rectTransform = o->AddComponent<RectTransform>();
        return toast;
    };
    ButtonAt(bars[0]->gameObject(), "Copy")->OnClick.Invoke();
    // The card shows "1234 5678", but the copy drops the space.
    EXPECT_EQ(Clipboard::GetText(), "12345678");
    EXPECT_NE(toast, nullptr);
    ButtonAt(bars[1]->gameObject(), "Open")->OnClick.Invoke();
    ButtonAt(bars[2]->gameObject(), "Open")->OnClick.Invoke();
    EXPECT_EQ(Browser::opened(),
              (std::vector<std::string>{"https://example.org", "https://example.org/simple"}));

    EXPECT_FALSE(donate->lab_DonateInfo->isHided);
    GameObject* footer = donate->rt_footer->gameObject();
    // The footer must be the last child of the content, below the bars that were added after it
    // was built.
    EXPECT_EQ(footer->GetSiblingIndex(), donate->rt_Content->gameObject()->childCount() - 1);
    ButtonAt(footer, "DontShowAgain")->OnClick.Invoke();
    EXPECT_EQ(Prefs::GetInt("NextDonateShow"), -1);
    EXPECT_TRUE(donate->lab_DonateInfo->isHided);
    // Gives the layout time to settle. The frame is 5 units taller than the content, which counts
    // up to 1750: content of 800 gives 805, content of 3000 gives 1755.
    rt->StepSeconds(0.5f);
    // The frame followed the content's layout.
    EXPECT_FLOAT_EQ(donate->rt_ScrollView->size().y, std::min(donate->rt_Content->size().y, 1750.f) + 5.f);
    EXPECT_GT(donate->rt_Content->size().y, 400.f);
}

TEST_F(OutreachPanelsTest, TheRatePromptsStarsGradeTheRating) {
    // Fixes the wording before the panels are built, so that the caption check does not depend on
    // the machine's language.
    setenv("TALOMIR_LANGUAGE", "en", 1);
    Build();
    GameObject* card = rate->lab_RateThisApp->gameObject();
    rate->lab_RateThisApp->Show();
    rt->Step();
    EXPECT_EQ(card->FindChild("Later/Caption")->GetComponent<Text>()->text, "Later");
    ButtonAt(card, "Rate")->OnClick.Invoke();
    EXPECT_NE(Prefs::GetInt("NextRateShow"), -1) << "no star lit: nothing to send";
    ButtonAt(card, "Star4")->OnClick.Invoke();
    // A tap sets the rating and does not add to it: Star4 lights four, then Star2 takes it down to
    // two.
    ButtonAt(card, "Star2")->OnClick.Invoke();
    int lit = 0;
    for (const auto& star : rate->go_stars) lit += star->activeSelf() ? 1 : 0;
    EXPECT_EQ(lit, 2);
    ButtonAt(card, "Star5")->OnClick.Invoke();
    rate->lab_RateThisApp->ShowForced();
    ButtonAt(card, "Rate")->OnClick.Invoke();
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), -1);
    EXPECT_EQ(Browser::opened(), std::vector<std::string>{"https://store.example/talomir"});
    // Covers the wait before the thank-you label, which comes only after the prompt has gone.
    rt->StepSeconds(1.f);
    EXPECT_FALSE(rate->lab_ThankForRating->isHided);
    ButtonAt(rate->lab_ThankForRating->gameObject(), "OK")->OnClick.Invoke();
    EXPECT_TRUE(rate->lab_ThankForRating->isHided);
    unsetenv("TALOMIR_LANGUAGE");
}
