#include "scene/FirstRunGuideBuild.h"

#include "platform/ui/Text.h"
#include "scene/SceneKit.h"
#include "ui/FirstRunGuide.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

using namespace scenekit;

FirstRunGuide* BuildFirstRunGuide(Scene& s, GameObject* canvas, UI_LabelEasing* settingsPanel) {
    constexpr glm::vec2 kAt{0.f, -300.f};
    UI_LabelEasing* panel = MakePanel(s, canvas, "Guide", kAt, {900.f, 640.f});
    GameObject* o = panel->gameObject();
    // On an object of its own: the card's object is inactive while hidden, and the guide opens itself.
    auto* guide = s.CreateObject("FirstRunGuide")->AddComponent<FirstRunGuide>();
    guide->panel = panel;
    AddText(s, o, "Title", {0.f, 230.f}, {800.f, 100.f}, kTitleSize, "How to play", "Как играть");
    guide->txt_Card = AddText(s, o, "Card", {0.f, 60.f}, {800.f, 230.f}, kPanelTextSize,
                              FirstRunGuide::CardText(0, false), FirstRunGuide::CardText(0, true));
    guide->txt_Page = AddText(s, o, "Page", {0.f, -90.f}, {300.f, 60.f}, kPanelTextSize, "1 / 3", "1 / 3",
                              TextAnchor::MiddleCenter, kSoftBlue);
    Ref<FirstRunGuide> self(guide);
    MakePanelButton(s, o, "Skip", {-200.f, -220.f}, {340.f, 110.f}, "Skip", "Пропустить", [self] {
        if (self) self->Close();
    });
    MenuButton* next =
        MakePanelButton(s, o, "Next", {200.f, -220.f}, {340.f, 110.f}, FirstRunGuide::NextText(false, false),
                        FirstRunGuide::NextText(false, true), [self] {
                            if (self) self->NextCard();
                        });
    if (GameObject* caption = next->gameObject()->FindChild("Next_Caption"))
        guide->txt_Next = caption->GetComponent<Text>();

    if (settingsPanel) {
        MenuButton* entry = MakePanelButton(s, settingsPanel->gameObject(), "HowToPlay", {0.f, -645.f},
                                            {440.f, 90.f}, "How to play", "Как играть", [self] {
                                                if (self) self->Open();
                                            });
        entry->gameObject()->SetActive(true);
    }
    return guide;
}
