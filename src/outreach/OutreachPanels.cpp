#include "outreach/OutreachPanels.h"

#include <string>

#include "outreach/BarDonationInfo.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ui/Lang.h"
#include "ui/MenuButton.h"
#include "ui/ObjectTemplates.h"
#include "ui/UI_LabelEasing.h"

namespace {

constexpr glm::vec4 kCard{0x15 / 255.f, 0x1D / 255.f, 0x3F / 255.f, 1.f};  // opaque, as the game's panels
constexpr glm::vec4 kSoftText{0xCF / 255.f, 0xD8 / 255.f, 0xFF / 255.f, 1.f};
constexpr glm::vec4 kGold{0xFF / 255.f, 0xD3 / 255.f, 0x4D / 255.f, 1.f};
// Shared by both cards and the donation content. Bars and texts in the column use kWidth - 60 =
// 840, which leaves 30 on either side.
constexpr float kWidth = 900.f;

RectTransform* Rect(Scene& s, GameObject* parent, const std::string& name, glm::vec2 position,
                    glm::vec2 size) {
    auto* rt = s.CreateObject(name, parent)->AddComponent<RectTransform>();
    rt->Place({0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    return rt;
}

Text* Caption(Scene& s, GameObject* parent, const std::string& name, const std::string& eng,
              const std::string& rus, glm::vec2 position, glm::vec2 size, float fontSize,
              glm::vec4 color = glm::vec4(1.f)) {
    RectTransform* rt = Rect(s, parent, name, position, size);
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->fontSize = fontSize;
    text->color = color;
    text->alignment = TextAnchor::MiddleCenter;
    // Texts that come from elsewhere (a reply) have no wording of their own.
    if (!eng.empty()) {
        auto* lang = rt->gameObject()->AddComponent<Lang>();
        lang->eng = eng;
        lang->rus = rus;
    }
    return text;
}

// A rounded button of the game's look (white at 12 % with a 40 % outline) with a caption.
MenuButton* Button(Scene& s, GameObject* parent, const std::string& name, const std::string& eng,
                   const std::string& rus, glm::vec2 position, glm::vec2 size) {
    RectTransform* rt = Rect(s, parent, name, position, size);
    auto* image = rt->gameObject()->AddComponent<Image>();
    // The sprite's fill is 0.3 and its outline 1, and the tint below multiplies both: 0.3 * 0.4
    // gives the 12 % fill and 1 * 0.4 the 40 % outline. Pressing raises the tint to 0.6, so the
    // fill becomes 18 % and the outline 60 %.
    image->sprite = Sprite::RoundedRect(24, 2, 0.12f / 0.4f, 1.f);
    image->type = Image::Type::Sliced;
    image->color = {1.f, 1.f, 1.f, 0.4f};
    auto* button = rt->gameObject()->AddComponent<MenuButton>();
    MenuButton::Transition t;
    t.targetGraphic.push_back(image);
    // This repeats image->color; if the two differed, the button would change its look on
    // returning to normal.
    t.normalColor = {1, 1, 1, 0.4f};
    t.pressedColor = {1, 1, 1, 0.6f};
    t.disabledColor = {1, 1, 1, 0.14f};
    button->transitions.push_back(t);
    // An empty wording adds no caption at all. Callers that need the Text pointer, or a caption of
    // another size, pass empty strings and add their own.
    if (!eng.empty()) Caption(s, rt->gameObject(), "Caption", eng, rus, {0, 0}, size, 40.f);
    return button;
}

// A panel card with its show-and-hide animation.
UI_LabelEasing* Panel(Scene& s, GameObject* parent, const std::string& name, float height) {
    RectTransform* rt = Rect(s, parent, name, {0, -300}, {kWidth, height});
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->sprite = Sprite::RoundedRect(40);
    image->type = Image::Type::Sliced;
    image->color = kCard;
    auto* label = rt->gameObject()->AddComponent<UI_LabelEasing>();
    label->ShowFunction = EaseFunction::OutBack;
    label->HideFunction = EaseFunction::InQuad;
    label->showDuration = 0.35f;
    label->hideDuration = 0.2f;
    // The shown position repeats the one given to Rect above, and the hidden one is 80 units away,
    // the length of the slide. Change the first two together.
    label->showedPosition = {0, -300};
    label->hidedPosition = {0, -380};
    label->createLabelHider = true;
    return label;
}

// The returned factory runs after this function has ended, so it captures name and type by value;
// references would dangle. The type is fixed per template and decides which children the bar gets.
ObjectTemplate BarTemplate(const std::string& name, DonationString::Type type) {
    return {
        name, [name, type](Scene& s, GameObject* parent) {
            RectTransform* rt = Rect(s, parent, name, {0, 0}, {kWidth - 60.f, 150.f});
            auto* bar = rt->gameObject()->AddComponent<BarDonationInfo>();
            bar->rt = rt;
            GameObject* o = rt->gameObject();
            switch (type) {
                case DonationString::Type::Card: {
                    // The texts are 620 wide around -100 and reach from -410 to 210; the Copy
                    // button covers 230 to 410. That leaves a gap of 20 inside a bar that ends at
                    // 420.
                    bar->txt_Title = Caption(s, o, "Title", "", "", {-100, 35}, {620, 56}, 40.f, kSoftText);
                    bar->txt_Text = Caption(s, o, "Number", "", "", {-100, -30}, {620, 60}, 44.f);
                    MenuButton* copy = Button(s, o, "Copy", "Copy", "Копировать", {320, 0}, {180, 100});
                    RectTransform* copyRect = copy->gameObject()->GetComponent<RectTransform>();
                    copy->OnClick.AddListener([bar] { bar->CopyCardNumber(); });
                    copy->OnClick.AddListener([bar, copyRect] { bar->CreateToastCopied(copyRect); });
                    break;
                }
                case DonationString::Type::LinkButton: {
                    bar->txt_Title = Caption(s, o, "Title", "", "", {0, 40}, {800, 56}, 40.f, kSoftText);
                    MenuButton* open = Button(s, o, "Open", "", "", {0, -30}, {700, 80});
                    // The caption is a child of the button and has its full size, so the received
                    // text becomes the button's label.
                    bar->txt_Text = Caption(s, open->gameObject(), "Text", "", "", {0, 0}, {700, 80}, 40.f);
                    open->OnClick.AddListener([bar] { bar->OpenURL(); });
                    break;
                }
                case DonationString::Type::LinkSimple: {
                    // This kind is lower than the 150 set above, and its button fills the whole
                    // bar. It sets no txt_Title, so code that fills a bar cannot count on one.
                    rt->SetSize({kWidth - 60.f, 90.f});
                    MenuButton* open = Button(s, o, "Open", "", "", {0, 0}, {kWidth - 60.f, 90.f});
                    bar->txt_Text = Caption(s, open->gameObject(), "Text", "", "", {0, 0}, {800, 90}, 40.f);
                    open->OnClick.AddListener([bar] { bar->OpenURL(); });
                    break;
                }
            }
            return o;
        }};
}

}  // namespace

void OutreachPanels::SetBarTemplates(ObjectTemplates* data) {
    data->pfb_BarDonationInfoCard = BarTemplate("BarDonationInfoCard", DonationString::Type::Card);
    data->pfb_BarDonationInfoLinkButton =
        BarTemplate("BarDonationInfoLinkButton", DonationString::Type::LinkButton);
    data->pfb_BarDonationInfoLinkSimple =
        BarTemplate("BarDonationInfoLinkSimple", DonationString::Type::LinkSimple);
}

void OutreachPanels::BuildDonationPanel(Scene& s, GameObject* parent, Donate* donate) {
    UI_LabelEasing* label = Panel(s, parent, "label_DonateInfo", 1200.f);
    donate->lab_DonateInfo = label;
    GameObject* card = label->gameObject();
    // The frame fits the scroll view and the scroll view the content (Donate.RefreshConstraints).
    donate->rt_Main = card->GetComponent<RectTransform>();
    RectTransform* scroll = Rect(s, card, "ScrollView", {0, 0}, {kWidth, 1195.f});
    scroll->gameObject()->AddComponent<RectMask2D>();
    donate->rt_ScrollView = scroll;
    RectTransform* content = s.CreateObject("Content", scroll->gameObject())->AddComponent<RectTransform>();
    content->SetAnchors({0.f, 1.f}, {1.f, 1.f});
    content->SetPivot({0.5f, 1.f});
    content->SetSizeDelta({0.f, 0.f});
    auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = {30.f, 30.f, 40.f, 30.f};
    column->spacing = 24.f;
    donate->rt_Content = content;
    auto* scrollRect = scroll->gameObject()->AddComponent<ScrollRect>();
    scrollRect->content = content;

    donate->txt_Title =
        Caption(s, content->gameObject(), "txt_Title", "", "", {0, 0}, {kWidth - 60.f, 80.f}, 64.f);
    donate->txt_Appeal = Caption(s, content->gameObject(), "txt_Appeal", "", "", {0, 0},
                                 {kWidth - 60.f, 120.f}, 44.f, kSoftText);

    RectTransform* footer = Rect(s, content->gameObject(), "rt_footer", {0, 0}, {kWidth - 60.f, 110.f});
    donate->rt_footer = footer;
    MenuButton* never = Button(s, footer->gameObject(), "DontShowAgain", "Don't show again",
                               "Больше не показывать", {-160, 0}, {520, 100});
    never->OnClick.AddListener([donate, label] {
        donate->DontShowAgainDonationLabel(true);
        label->Hide();
    });
    MenuButton* close = Button(s, footer->gameObject(), "Close", "Close", "Закрыть", {270, 0}, {300, 100});
    close->OnClick.AddListener([label] { label->Hide(); });
    footer->gameObject()->SetActive(false);
}

void OutreachPanels::BuildRatePrompt(Scene& s, GameObject* parent, RateThisApp* rate) {
    UI_LabelEasing* prompt = Panel(s, parent, "label_RateThisApp", 700.f);
    rate->lab_RateThisApp = prompt;
    GameObject* card = prompt->gameObject();
    Caption(s, card, "Question", "Do you enjoy Talomir? Rate it!", "Нравится игра? Оцените её!", {0, 190},
            {820, 170}, 64.f);
    rate->go_stars.clear();
    std::vector<GameObject*> lit;
    for (int i = 0; i < 5; ++i) {
        const float x = -320.f + 160.f * float(i);
        MenuButton* star = Button(s, card, "Star" + std::to_string(i + 1), "", "", {x, 10}, {140, 140});
        Caption(s, star->gameObject(), "Dim", "★", "★", {0, 0}, {140, 140}, 96.f, {1.f, 1.f, 1.f, 0.25f});
        GameObject* on =
            Caption(s, star->gameObject(), "On", "★", "★", {0, 0}, {140, 140}, 96.f, kGold)->gameObject();
        on->SetActive(false);
        lit.push_back(on);
        rate->go_stars.push_back(on);
    }
    for (int i = 0; i < 5; ++i) {
        auto* star = card->FindChild("Star" + std::to_string(i + 1))->GetComponent<MenuButton>();
        star->OnClick.AddListener([lit, i] {
            for (int k = 0; k < 5; ++k) lit[size_t(k)]->SetActive(k <= i);
        });
    }
    MenuButton* rateButton = Button(s, card, "Rate", "Rate", "Оценить", {-280, -220}, {250, 100});
    rateButton->OnClick.AddListener([rate, lit] {
        for (GameObject* star : lit)
            if (star->activeSelf()) {
                rate->Rate();
                return;
            }
    });
    MenuButton* later = Button(s, card, "Later", "Later", "Позже", {0, -220}, {250, 100});
    later->OnClick.AddListener([rate, prompt] {
        rate->Later();
        prompt->Hide();
    });
    MenuButton* never = Button(s, card, "Never", "Never", "Никогда", {280, -220}, {250, 100});
    never->OnClick.AddListener([rate, prompt] {
        rate->Never();
        prompt->Hide();
    });

    UI_LabelEasing* thanks = Panel(s, parent, "label_ThankForRating", 360.f);
    rate->lab_ThankForRating = thanks;
    Caption(s, thanks->gameObject(), "Thanks", "Thank you!", "Спасибо!", {0, 60}, {820, 120}, 64.f);
    MenuButton* ok = Button(s, thanks->gameObject(), "OK", "OK", "OK", {0, -90}, {250, 100});
    ok->OnClick.AddListener([thanks] { thanks->Hide(); });
}
