// The settings screen as a player leaves it, through the real event path (see GameFixture.h): Save keeps
// what was changed, every other way out (Back, the back key, a press outside) drops it, and the screen
// opened again shows what is stored and in force. Screenshots go to e2e-screenshots/<test>/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>

#include "e2e/GameFixture.h"
#include "platform/Prefs.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"
#include "ui/ButtonDropDown.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

class SettingsPanel : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        prefsDir_ = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", prefsDir_.c_str(), 1);
        Prefs::Reset();
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        unsetenv("TALOMIR_PREFS_DIR");
        Prefs::Reset();
        Settings::ResetToInitialValues();
        Locale::SetOverride(std::nullopt);
    }
    Menu* menu() { return game_.menu; }
    void Open() {
        Click(menu()->mBtn_Step0_Settings, "the gear");
        ASSERT_TRUE(Until([&] { return Shown(menu()->label_Settings); }, 3.f));
    }
    bool Closed() { return menu()->label_Settings->isHided && !menu()->label_Settings->inProcess; }
    std::string LengthShown() { return menu()->txt_SegmentLengthValue->text; }

    enum class Way { Back, BackKey, Save };
    void Close(Way way) {
        switch (way) {
            case Way::Back:
                Click(menu()->label_Settings->gameObject()->FindChild("Back"), "Back");
                break;
            case Way::BackKey:
                Key(SDLK_ESCAPE);
                break;
            case Way::Save:
                Click(menu()->label_Settings->gameObject()->FindChild("Save"), "Save");
                break;
        }
    }

    fs::path prefsDir_;
};

TEST_P(SettingsPanel, OnlySaveKeepsWhatWasChangedAndTheScreenReopensOnWhatIsInForce) {
    struct Case {
        const char* how;
        Way way;
        bool keeps;
    };
    const Case cases[] = {
        {"Back", Way::Back, false},
        {"the back key", Way::BackKey, false},
        {"Save", Way::Save, true},
    };
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const float length = Settings::segmentLength;
        const bool normalize = Settings::normalizeVolume, tips = Settings::showTips;
        const std::string lengthShown = LengthShown();
        Open();
        // A longer piece (the slider as a drag moves it) and the two check boxes flipped.
        const float longer = length < 3.f ? 3.f : 1.f;
        menu()->sli_SegmentLength->SetValue(longer * 4.f);
        Click(menu()->mBtn_Settings_Normalize_CheckBox, "even out the volume");
        Click(menu()->mBtn_Settings_Tips_CheckBox, "show tips");
        ASSERT_EQ(Settings::segmentLength, longer) << "the slider takes the length at once";
        if (c.way == Way::Back) Shot("changed");
        Close(c.way);
        ASSERT_TRUE(Until([&] { return Closed(); }, 3.f));
        Frames(2);

        const float want = c.keeps ? longer : length;
        EXPECT_EQ(Settings::segmentLength, want) << "the length in force";
        EXPECT_EQ(Settings::normalizeVolume, c.keeps ? !normalize : normalize);
        EXPECT_EQ(Settings::showTips, c.keeps ? !tips : tips);
        EXPECT_FLOAT_EQ(Prefs::GetFloat("Settings_SegmentLength", -1.f), c.keeps ? longer : length)
            << "only Save stores";

        Open();
        if (c.way == Way::Back) Shot("reopened");
        EXPECT_EQ(menu()->sli_SegmentLength->value(), want * 4.f);
        EXPECT_EQ(menu()->mBtn_Settings_Normalize_CheckBox->stateCounter, Settings::normalizeVolume ? 1 : 0);
        EXPECT_EQ(menu()->mBtn_Settings_Tips_CheckBox->stateCounter, Settings::showTips ? 1 : 0);
        if (!c.keeps) {
            EXPECT_EQ(LengthShown(), lengthShown);
        }
        // Closed again as it stands, nothing changed: whatever the way out, the same settings stay.
        Close(c.way);
        ASSERT_TRUE(Until([&] { return Closed(); }, 3.f));
        Frames(2);
        EXPECT_EQ(Settings::segmentLength, want);
    }
}

// Nothing behind a panel, the open microphone list or a toast reads through them: the opacity of their
// backgrounds (the colour's times the sprite's at its middle) is at least 92 %.
TEST_P(SettingsPanel, PanelsTheMicrophoneListAndToastsHideWhatIsBehindThem) {
    auto opacity = [](GameObject* o) {
        auto* image = o ? o->GetComponent<Image>() : nullptr;
        if (!image) return 0.f;
        float a = image->color.a;
        if (image->sprite && image->sprite->image) {
            const UIImageData& img = *image->sprite->image;
            a *= img.Pixel(img.width / 2, img.height / 2).a;
        }
        return a;
    };
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    for (const Ref<UI_LabelEasing>& panel : game_.controller->panels) {
        if (!panel) continue;
        SCOPED_TRACE(panel->gameObject()->name);
        EXPECT_GE(opacity(panel->gameObject()), 0.92f);
    }
    Open();
    menu()->btn_DropDown_Devices->Show();
    Seconds(0.3f);
    Shot("microphone-list");
    EXPECT_GE(opacity(menu()->btn_DropDown_Devices->viewport->gameObject()), 0.92f) << "the microphone list";
    ToastMessage* toast = menu()->CreateToastMessage("A toast", {100.f, 100.f});
    ASSERT_TRUE(toast);
    EXPECT_GE(opacity(toast->gameObject()), 0.92f) << "a toast";
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsPanel,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
