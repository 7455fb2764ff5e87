// Things that must not be cut or stick out, on the game's own screens at the test window's size (see
// GameFixture.h): the put-together button's caption on one line, the settings slider's knob inside its
// track at both ends. Screenshots go to e2e-screenshots/<test>/.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/GameFixture.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"

namespace {

using namespace e2etest;

class NothingClipped : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Settings::ResetToInitialValues();
        Locale::SetOverride(std::nullopt);
    }
    static void Corners(GameObject* o, glm::vec3 (&c)[4]) {
        o->GetComponent<RectTransform>()->GetWorldCorners(c);
    }
};

TEST_P(NothingClipped, PutTogetherOnOneLineAndTheSliderKnobInsideItsTrack) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    GameObject* complete = game_.menu->label_Step2_Complete->gameObject();
    auto* caption = complete->FindChild(complete->name + "_Caption")->GetComponent<Text>();
    EXPECT_EQ(caption->Lines().size(), 1u) << caption->text;

    Click(game_.menu->mBtn_Step0_Settings, "the gear");
    ASSERT_TRUE(Until([&] { return Shown(game_.menu->label_Settings); }, 3.f));
    Slider* slider = game_.menu->sli_SegmentLength.get();
    glm::vec3 track[4], knob[4];
    Corners(slider->gameObject(), track);
    for (float value : {slider->minValue, slider->maxValue}) {
        SCOPED_TRACE(value);
        slider->SetValue(value);
        Frames(2);
        Corners(slider->handleRect->gameObject(), knob);
        EXPECT_GE(knob[0].x, track[0].x - 0.5f) << "the knob past the track's left end";
        EXPECT_LE(knob[2].x, track[2].x + 0.5f) << "the knob past the track's right end";
    }
    Shot("settings-longest");
}

INSTANTIATE_TEST_SUITE_P(Languages, NothingClipped,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
