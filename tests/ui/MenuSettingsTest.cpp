// The settings screen's operations of the menu (filling the controls, the slider, saving, the defaults,
// the record buttons' type, the tips layout), the error panel's action, the exit prompt on the back key,
// the screen animation and the toast.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/Microphone.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/ui/Selectable.h"
#include "ui/ButtonDropDown.h"
#include "ui/Lang.h"
#include "ui/LangError.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/ObjectTemplates.h"
#include "ui/ToastMessage.h"
#include "ui/UI_LabelEasing.h"
#include "util/Settings.h"

namespace {

class MenuSettingsTest : public UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        Settings::SetStartupValues();
        // The lambda reads the member when it is called, so a test can change or clear the device
        // list up to that moment and needs no real microphone.
        Settings::micDeviceSource = [this] { return devices; };
    }
    void TearDown() override {
        UIFixture::TearDown();
        // The lambda set in SetUp holds a pointer to this fixture and must be replaced before the
        // fixture is destroyed. The settings are reset as well, because static values would leak
        // into the next test.
        Settings::micDeviceSource = &Microphone::devices;
        Settings::ResetToInitialValues();
    }

    // A two-state button (two state objects) under `parent`.
    MenuButton* TwoState(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at) {
        GameObject* o = Box(name, parent, at, {120, 80});
        auto* b = o->AddComponent<MenuButton>();
        // The two state objects give the button the states 0 and 1. For the check boxes 1 means
        // on; for the record mode button 1 means recording by click and 0 recording while held.
        b->buttonType = MenuButton::ButtonType::RegularMulti;
        for (int k = 0; k < 2; ++k)
            b->multiStateObjects.push_back(s.CreateObject(name + std::to_string(k), o));
        return b;
    }
    UI_LabelEasing* Label(GameObject* parent, const std::string& name) {
        GameObject* o = Box(name, parent, {0, 0}, {600, 400});
        auto* l = o->AddComponent<UI_LabelEasing>();
        // Short times let a label finish showing or hiding within ten of the 0.01 s frames set in
        // BuildMenu.
        l->showDuration = l->hideDuration = 0.1f;
        return l;
    }

    void BuildMenu() {
        Build([&](Scene& s, GameObject* c) {
            GameObject* o = s.CreateObject("Menu", c);
            menu = o->AddComponent<Menu>();
            menu->mBtn_Step0_Record = TwoState(s, c, "Record", {0, -500});
            menu->mBtn_Step1_RecordSolveSegment = TwoState(s, c, "RecordSolve", {200, -500});
            menu->mBtn_Settings_RecordButton = TwoState(s, c, "Mode", {-300, 0});
            menu->mBtn_Settings_Normalize_CheckBox = TwoState(s, c, "Normalize", {0, 0});
            menu->mBtn_Settings_Tips_CheckBox = TwoState(s, c, "Tips", {300, 0});
            GameObject* dd = Box("Devices", c, {0, 300}, {600, 80});
            auto* ddButton = dd->AddComponent<Button>();
            ddButton->targetGraphic = dd->GetComponent<Image>();
            GameObject* ddText = s.CreateObject("Text", dd);
            ddText->AddComponent<RectTransform>()->Fill();
            dropDown = dd->AddComponent<ButtonDropDown>();
            dropDown->txt_BtnMain = ddText->AddComponent<Text>();
            menu->btn_DropDown_Devices = dropDown;
            GameObject* sl = Box("Slider", c, {0, 200}, {600, 40});
            slider = sl->AddComponent<Slider>();
            slider->minValue = 4;
            slider->maxValue = 12;
            slider->wholeNumbers = true;
            menu->sli_SegmentLength = slider;
            GameObject* v = Box("Value", c, {400, 200}, {200, 50}, false);
            value = v->AddComponent<Text>();
            auto* unit = v->AddComponent<Lang>();
            unit->eng = " s";
            unit->rus = " с";
            menu->txt_SegmentLengthValue = value;
            for (int k = 0; k < 2; ++k) {
                tips.push_back(
                    Box("Tip" + std::to_string(k), c, {0, -80}, {900, 100}, false)->AddComponent<Text>());
                menu->txt_Tips.push_back(tips.back());
            }
            menu->txt_Timer = Box("Timer", c, {0, 0}, {400, 60}, false)->AddComponent<Text>();
            menu->img_TopBar = Box("TopBar", c, {0, 864}, {1080, 192})->GetComponent<Image>();
            menu->img_Pixelizer = Box("Pixelizer", c, {0, 480}, {1080, 768})->GetComponent<Image>();
            camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
            menu->mainCamera = camera;
            settingsLabel = Label(c, "Settings");
            menu->label_Settings = settingsLabel;
            exitLabel = Label(c, "Exit");
            menu->label_Exit = exitLabel;
            auto* data = s.CreateObject("Data")->AddComponent<ObjectTemplates>();
            data->pfb_ToastMessage.name = "Toast";
            data->pfb_ToastMessage.build = [](Scene& scene, GameObject* parent) {
                GameObject* t = scene.CreateObject("Toast", parent);
                t->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100});
                auto* toast = t->AddComponent<ToastMessage>();
                GameObject* text = scene.CreateObject("Text", t);
                text->AddComponent<RectTransform>()->Fill();
                toast->txt_Message = text->AddComponent<Text>();
                return t;
            };
        });
        rt.SetFrameSeconds(0.01f);
        rt.Step();
    }

    std::vector<std::string> devices = {"Mic A", "Mic B"};
    Menu* menu = nullptr;
    ButtonDropDown* dropDown = nullptr;
    Slider* slider = nullptr;
    Text* value = nullptr;
    std::vector<Text*> tips;
    Camera* camera = nullptr;
    UI_LabelEasing* settingsLabel = nullptr;
    UI_LabelEasing* exitLabel = nullptr;
};

TEST_F(MenuSettingsTest, BeforeTheFirstFrameTheControlsShowTheSettingsAndTheRecordButtonsTheirType) {
    Settings::recordClick = false;
    Settings::normalizeVolume = true;
    Settings::showTips = false;
    // Two seconds are eight quarter seconds, hence slider value 8 and the text "2 s". With
    // recordClick off, both record buttons become UpDown buttons, which are held during a
    // recording.
    Settings::segmentLength = 2.f;
    Settings::micDevice = 1;
    BuildMenu();
    EXPECT_EQ(menu->mBtn_Settings_RecordButton->stateCounter, 0);
    EXPECT_EQ(menu->mBtn_Settings_Normalize_CheckBox->stateCounter, 1);
    EXPECT_EQ(menu->mBtn_Settings_Tips_CheckBox->stateCounter, 0);
    EXPECT_EQ(dropDown->state, 1);
    EXPECT_EQ(dropDown->list_Elements.size(), 2u);
    EXPECT_EQ(slider->value(), 8.f);
    EXPECT_EQ(value->text, "2 s");
    EXPECT_EQ(menu->mBtn_Step0_Record->buttonType, MenuButton::ButtonType::UpDown);
    EXPECT_EQ(menu->mBtn_Step1_RecordSolveSegment->buttonType, MenuButton::ButtonType::UpDown);
    EXPECT_FALSE(tips[0]->enabled());
}

TEST_F(MenuSettingsTest, TheSliderTakesTheLengthAtOnceButOnlySavingStoresIt) {
    BuildMenu();
    // The value is read beforehand and compared again later, so the check works whether or not the
    // key exists yet; a missing key reads as -1 both times.
    const float stored = Prefs::GetFloat("Settings_SegmentLength", -1.f);
    slider->SetValue(7.f);
    // The test calls the handler itself after moving the slider. It updates the text and the
    // static setting, 7 / 4 = 1.75, while the stored value waits for SaveSettings.
    menu->SliderSetSegmentLength();
    EXPECT_EQ(value->text, "1.75 s");
    EXPECT_FLOAT_EQ(Settings::segmentLength, 1.75f);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength", -1.f), stored);
    menu->SaveSettings();
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Settings_SegmentLength", -1.f), 1.75f);
}

TEST_F(MenuSettingsTest, SegmentLengthsShowInTheirShortestFormWithAPoint) {
    // Trailing zeros and a bare decimal point are dropped, so 2.0 gives "2" and 1.5 gives "1.5",
    // not "1.50". The values are quarters, which a float holds exactly.
    const std::pair<float, const char*> cases[] = {{1.5f, "1.5"}, {2.f, "2"}, {1.75f, "1.75"},
                                                   {1.f, "1"},    {3.f, "3"}, {2.25f, "2.25"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(Menu::FormatSegmentLength(seconds), text) << seconds;
}

TEST_F(MenuSettingsTest, AStoredDeviceBeyondTheListShowsTheFirstAndASaveStoresIt) {
    // With two devices the valid indices are 0 and 1. The drop-down falls back to 0, but the
    // setting keeps 3 until a save copies the control's state over it.
    Settings::micDevice = 3;
    BuildMenu();
    EXPECT_EQ(dropDown->state, 0);
    EXPECT_EQ(Settings::micDevice, 3) << "kept until the next save";
    menu->SaveSettings();
    EXPECT_EQ(Settings::micDevice, 0);
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice", -1), 0);
}

TEST_F(MenuSettingsTest, AnEmptyDeviceListLeavesTheDropDownEmptyWithoutAnError) {
    devices.clear();
    BuildMenu();
    EXPECT_TRUE(dropDown->list_Elements.empty());
    menu->SaveSettings();
    // With no element to select, the save writes index 0 and not a negative one.
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice", -1), 0);
}

TEST_F(MenuSettingsTest, SavingTakesTheControlsIntoTheSettingsAndStoresTheFiveKeys) {
    BuildMenu();
    // The controls are changed directly, without their handlers, so the static settings must still
    // hold the startup values until SaveSettings reads the controls. The fifth key, the segment
    // length, is checked in the slider test.
    dropDown->SetStateWithoutNotify(1);
    menu->mBtn_Settings_RecordButton->SetState(0);
    menu->mBtn_Settings_Normalize_CheckBox->SetState(1);
    menu->mBtn_Settings_Tips_CheckBox->SetState(0);
    EXPECT_TRUE(Settings::recordClick) << "not before the save";
    menu->SaveSettings();
    EXPECT_EQ(Settings::micDevice, 1);
    EXPECT_FALSE(Settings::recordClick);
    EXPECT_TRUE(Settings::normalizeVolume);
    EXPECT_FALSE(Settings::showTips);
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice", -1), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_RecordClick", -1), 0);
    EXPECT_EQ(Prefs::GetInt("Settings_NormalizeVolume", -1), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_ShowTips", -1), 0);
    // The menu was built with recordClick on, so the buttons started as RegularMulti. Saving false
    // does not touch them; a caller has to apply the new type in a separate call.
    EXPECT_EQ(menu->mBtn_Step0_Record->buttonType, MenuButton::ButtonType::RegularMulti)
        << "the type follows only SetRecordButtonsType";
    menu->SetRecordButtonsType(false);
    EXPECT_EQ(menu->mBtn_Step0_Record->buttonType, MenuButton::ButtonType::UpDown);
}

TEST_F(MenuSettingsTest, DefaultsAreShownAndStoredButTheTipsLayoutWaits) {
    Settings::showTips = false;
    Settings::recordClick = false;
    BuildMenu();
    // Both changed settings start as false, so the return to true is visible. Unlike SaveSettings,
    // this call also switches the record buttons' type, here from UpDown to RegularMulti.
    menu->SetSettingsToDefaults();
    EXPECT_EQ(menu->mBtn_Settings_Tips_CheckBox->stateCounter, 1);
    EXPECT_EQ(Prefs::GetInt("Settings_ShowTips", -1), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_RecordClick", -1), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_NormalizeVolume", -1), 0);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Settings_SegmentLength", -1.f), 1.5f);
    EXPECT_EQ(menu->mBtn_Step0_Record->buttonType, MenuButton::ButtonType::RegularMulti);
    EXPECT_FALSE(tips[0]->enabled()) << "SetTipsState has not run";
    // The layout is a separate step: until this call the check box is on and stored while the tip
    // texts stay disabled.
    menu->SetTipsState(true);
    EXPECT_TRUE(tips[0]->enabled());
}

TEST_F(MenuSettingsTest, TheTipsStateLaysOutTheTimerTheBarThePixelizerAndTheBand) {
    BuildMenu();
    struct Case {
        bool tips;
        glm::vec2 timer;
        float pixelizer;
        Rect viewport;
    };
    // Showing the tips makes room for the 192 high top bar: the pixelizer shrinks from 960 to 768,
    // and the camera's viewport shrinks in the same ratio, from 0.5 to 0.4 of the screen height.
    // The timer moves down as well.
    const Case cases[] = {{false, {0, -95}, 960, {0, 0.5f, 1, 0.5f}},
                          {true, {0, -284}, 768, {0, 0.5f, 1, 0.4f}}};
    for (const Case& c : cases) {
        menu->SetTipsState(c.tips);
        EXPECT_EQ(menu->txt_Timer->rectTransform()->anchoredPosition(), c.timer) << c.tips;
        EXPECT_EQ(menu->img_TopBar->gameObject()->activeSelf(), c.tips);
        EXPECT_EQ(menu->img_Pixelizer->rectTransform()->sizeDelta(), glm::vec2(1080, c.pixelizer));
        EXPECT_EQ(camera->rect, c.viewport);
        for (Text* tip : tips) EXPECT_EQ(tip->enabled(), c.tips);
    }
}

TEST_F(MenuSettingsTest, TheErrorPanelsOkActsByTheLineShown) {
    BuildMenu();
    GameObject* o = rt.scene().CreateObject("Errors");
    auto* errors = o->AddComponent<LangError>();
    errors->lines = {{"a", "а"}, {"b", "б"}, {"c", "в"}};
    // ErrorAction decides by lastErrorID, so the test sets it directly and shows no line. Id 0
    // leaves the settings hidden, 1 opens them after a delay and 2 starts a new round.
    errors->lastErrorID = 0;
    menu->ErrorAction(errors);
    // Half a second is longer than the 0.2 s delay used for id 1, so a wrongly started settings
    // label would be visible by now.
    rt.StepSeconds(0.5f);
    EXPECT_TRUE(settingsLabel->isHided);
    errors->lastErrorID = 1;
    menu->ErrorAction(errors);
    rt.StepSeconds(0.1f);
    EXPECT_EQ(settingsLabel->canvasGroup->alpha, 0.f) << "shown after 0.2 s";
    // Together with the 0.1 s before, 0.4 s have passed: the 0.2 s delay and then the label's 0.1
    // s fade.
    rt.StepSeconds(0.3f);
    EXPECT_FALSE(settingsLabel->isHided);
    EXPECT_GT(settingsLabel->canvasGroup->alpha, 0.f);
    errors->lastErrorID = 2;
    menu->ErrorAction(errors);
    EXPECT_TRUE(menu->cor_ShowLabelsForStep.IsRunning()) << "a new round";
}

TEST_F(MenuSettingsTest, TheBackKeyOpensTheExitPromptOnlyWhenNoLabelIsShowing) {
    BuildMenu();
    settingsLabel->Show();
    rt.StepSeconds(0.2f);
    menu->Back();
    rt.Step();
    EXPECT_TRUE(exitLabel->isHided) << "the showing settings take the key";
    rt.StepSeconds(0.3f);
    EXPECT_TRUE(settingsLabel->isHided);
    menu->Back();
    rt.Step();
    EXPECT_FALSE(exitLabel->isHided);
}

TEST_F(MenuSettingsTest, ShowScreenGrowsTheChildrenInAfterADelayAndHideScreenShrinksThemAndSwitchesOff) {
    BuildMenu();
    GameObject* screen = Box("Screen", canvasObject, {0, 0}, {800, 800});
    GameObject* child = Box("Child", screen, {0, 0}, {100, 100});
    auto* button = Box("Button", screen, {0, 200}, {100, 100})->AddComponent<MenuButton>();
    screen->SetActive(false);
    menu->ShowScreen(screen);
    rt.Step();
    EXPECT_TRUE(screen->activeSelf());
    // The button component is disabled while the screen grows in and enabled again at the end, so
    // it cannot react half-way.
    EXPECT_FALSE(button->enabled());
    rt.StepSeconds(1.f);
    EXPECT_EQ(child->transform()->localScale, glm::vec3(1.f));
    EXPECT_TRUE(button->enabled());
    EXPECT_FALSE(menu->cor_ShowScreen);
    menu->HideScreen(screen);
    rt.StepSeconds(0.15f);
    EXPECT_GT(child->transform()->localScale.x, 0.f);
    EXPECT_LT(child->transform()->localScale.x, 1.f);
    rt.StepSeconds(0.3f);
    EXPECT_FALSE(screen->activeSelf());
    // The children are left at scale 0 after hiding. Activating the screen directly would leave
    // them invisible; ShowScreen is what brings them back to 1.
    EXPECT_EQ(child->transform()->localScale, glm::vec3(0.f));
    EXPECT_TRUE(button->enabled());
}

TEST_F(MenuSettingsTest, AToastTakesItsTextAndIsDrawnAboveEverythingThenGoesAway) {
    BuildMenu();
    // The toast takes a position in screen coordinates, so the surface point is converted first.
    const glm::vec2 at = canvas->SurfaceToScreen({0, 100});
    ToastMessage* toast = menu->CreateToastMessage("Copied", at);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->txt_Message->text, "Copied");
    // It stands where it was asked to, also once its rectangle has been laid out.
    rt.Step();
    auto* rect = toast->gameObject()->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    // The rectangle chain is synchronised before the position is read, so the transform reflects
    // the current layout. The vertical tolerance is wider than the horizontal one: for the 100
    // high toast it is 1 + 10 = 11.
    rect->SyncChain();
    EXPECT_NEAR(rect->transform()->position().x, at.x, 0.5f);
    EXPECT_NEAR(rect->transform()->position().y, at.y, 1.f + 0.1f * rect->rect().height);
    EXPECT_EQ(toast->gameObject()->parent(), canvasObject);
    // Being the last child of the canvas puts the toast above its siblings.
    EXPECT_EQ(toast->gameObject()->GetSiblingIndex(), canvasObject->childCount() - 1);
    rt.StepSeconds(2.f);
    // The object is gone from the scene after two seconds, so the toast and rect pointers must not
    // be used from here on.
    EXPECT_EQ(rt.scene().Find("Toast"), nullptr);
}

}  // namespace
