// Rounds played as a demanding player plays them, each going after one thing that once looked wrong on
// screen (see GameFixture.h for the event path).
#include <gtest/gtest.h>

#include <SDL.h>

#include "e2e/GameFixture.h"

namespace {

using namespace e2etest;

class PlayReview : public GameFixture {
  protected:
    // The phrase dropped as the original, every piece imitated: the round stands at its end position.
    void ToTheEndPosition() {
        Recorder* rec = game_.recorder;
        Menu* menu = game_.menu;
        ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
        Drop(phrase_);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        const int slices = int(rec->round().pieces.size());
        for (int k = 0; k < slices; ++k) {
            RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.f, "the solve " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
        }
        ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    }
    static UI_LabelEasing* LabelOn(const Ref<MenuButton>& button) {
        return button ? button->gameObject()->GetComponent<UI_LabelEasing>() : nullptr;
    }
};

TEST_F(PlayReview, StartingOverFromTheEndPositionLeavesNoneOfTheRoundsButtonsOnTheFirstStep) {
    ToTheEndPosition();
    Menu* menu = game_.menu;
    UI_LabelEasing* roundControls[] = {LabelOn(menu->mBtn_Step1_PrevSegment),
                                       LabelOn(menu->mBtn_Step1_NextSegment),
                                       menu->label_Step1_StartOver.get()};
    // Previous and Next stand at the pieces' step only; the put-together step has its own Back.
    for (UI_LabelEasing* label : roundControls) ASSERT_TRUE(label);
    ASSERT_FALSE(menu->label_Step1_StartOver->isHided);
    Click(menu->label_Step1_StartOver->gameObject(), "start over");
    // With the pieces imitated it asks first.
    ASSERT_TRUE(Until([&] { return Shown(menu->label_StartOver); }, 2.f));
    Click(menu->label_StartOver->gameObject()->FindChild("Yes"), "yes");
    ASSERT_TRUE(Until([&] { return SettledAt(0); }));
    Seconds(0.5f);
    Shot("0-after-start-over");
    for (UI_LabelEasing* label : roundControls)
        EXPECT_TRUE(label->isHided) << label->gameObject()->name << " is still on the first step's screen";
    EXPECT_TRUE(Shown(LabelOn(menu->mBtn_Step0_Record)));
    // The next round starts as the first did.
    Drop(phrase_);
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    for (UI_LabelEasing* label : roundControls) EXPECT_TRUE(Shown(label));
}

// Starting over while the result plays, or in the moment after it has ended while the final view's
// buttons move into place: nothing of the final view stays on the first step's screen.
TEST_F(PlayReview, StartingOverAsTheResultEndsLeavesNoneOfTheFinalViewOnTheFirstStep) {
    ToTheEndPosition();
    Menu* menu = game_.menu;
    Recorder* rec = game_.recorder;
    Click(menu->label_Step2_Complete->gameObject(), "put together");
    ASSERT_TRUE(Until([&] { return SettledAt(3); }));
    for (const bool whilePlaying : {true, false}) {
        SCOPED_TRACE(whilePlaying ? "while the result plays" : "as the buttons move");
        if (!whilePlaying) {
            // Once more to the final view, with the same recordings.
            Drop(phrase_);
            ASSERT_TRUE(Until([&] { return SettledAt(1); }));
            for (int k = 0; k < int(rec->round().pieces.size()); ++k) {
                RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.f, "the solve " + std::to_string(k));
                ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
            }
            ASSERT_TRUE(Until([&] { return SettledAt(2); }));
            Click(menu->label_Step2_Complete->gameObject(), "put together");
            ASSERT_TRUE(Until([&] { return SettledAt(3); }));
        }
        // The result played as its button plays it; start over while it plays, or in the first frame of
        // step 4, with the buttons about to move.
        rec->PlaySolve();
        ASSERT_TRUE(rec->isPlayState);
        if (!whilePlaying) {
            ASSERT_TRUE(Until([&] { return rec->round().step == 4; }, 40.f));
        }
        menu->StartOver();
        ASSERT_TRUE(Until([&] { return SettledAt(0); }));
        Seconds(1.5f);  // as long as the final view's buttons take to come in
        Shot(whilePlaying ? "0-start-over-while-playing" : "0-start-over-as-buttons-move");
        EXPECT_EQ(rec->round().step, 0);
        EXPECT_FALSE(rec->isPlayState);
        // Every label of the final view (its tips, the result, start-over, original and save buttons).
        for (int set : {4, 5})
            for (const auto& label : menu->list_ButtonSet[size_t(set)].labels_Set)
                EXPECT_TRUE(label->isHided) << label->gameObject()->name << " is on the first step's screen";
        EXPECT_TRUE(Shown(LabelOn(menu->mBtn_Step0_Record)));
    }
}

}  // namespace
