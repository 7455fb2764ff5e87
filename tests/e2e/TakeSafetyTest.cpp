// Every control and key in every state where a take or a playback runs, through the real event path (see
// GameFixture.h): whatever the player presses, no stored clip changes but the one the player recorded, a
// take is never stored as another piece's imitation, and the next record press starts a fresh take.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/GameFixture.h"
#include "platform/AudioSource.h"
#include "platform/ui/Text.h"
#include "recording/Timer.h"

namespace {

using namespace e2etest;

// Where the round stands when the control is pressed.
enum class State {
    RecordingOriginal,
    ProcessingOriginal,
    RecordingImitation,  // of piece 2 of at least four, with pieces 1 to 3 imitated
    RecordingLastPiece,  // the last piece again, after Back from the put-together step
    PlayingPiece,        // piece 2, as above
    PlayingResult,
};

// What the press does to the round.
enum class Outcome {
    TakeGoesOn,  // the take runs on, for the same piece; nothing moves
    StopsTake,   // the player's stop: the take is stored for its own piece (or becomes the original)
    Nothing,     // nothing at all (a greyed or hidden control, a refused record press)
    MovesBack,   // the current piece moves one back
    MovesOn,     // the current piece moves one on
    StartsOver,  // the round is at step 0, as at a fresh start; a running take thrown away
};

class TakeSafety : public GameFixture {
  public:
    // --- The controls ---------------------------------------------------------------------------------
    void TapKey(SDL_Keycode key) {
        PushKey(SDL_KEYDOWN, key);
        Frames(1);
        PushKey(SDL_KEYUP, key);
        Frames(2);
    }
    Recorder* rec() { return game_.recorder; }
    Menu* menu() { return game_.menu; }
    MenuButton* RecordButton() {
        return rec()->round().step == 0 ? menu()->mBtn_Step0_Record.get()
                                        : menu()->mBtn_Step1_RecordSolveSegment.get();
    }

    // --- The states -----------------------------------------------------------------------------------
    void AtStepZero() {
        if (rec()->round().step != 0 || rec()->recFlag) menu()->StartOver();
        ASSERT_TRUE(Until([&] { return SettledAt(0) && !rec()->isPlayState; })) << LogText();
    }
    // A round from the long phrase with its first three pieces imitated, piece 2 (index 1) current.
    void RoundWithThreeImitated() {
        AtStepZero();
        Drop(long_);
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        ASSERT_GE(rec()->round().pieces.size(), 4u) << "the long phrase makes at least four pieces";
        for (int k = 0; k < 3; ++k) {
            RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == k + 1; }));
        }
        ToPiece(1);
    }
    void ToPiece(int k) {
        while (rec()->round().piece != k) {
            const bool back = rec()->round().piece > k;
            Click(back ? menu()->mBtn_Step1_PrevSegment : menu()->mBtn_Step1_NextSegment, "to the piece");
            ASSERT_TRUE(Until([&] { return Settled(); }));
        }
        ASSERT_TRUE(Until([&] { return !rec()->isPlayState && Settled(); }));
    }
    void AllImitated() {
        RoundWithThreeImitated();
        if (HasFatalFailure()) return;
        const int count = int(rec()->round().pieces.size());
        ToPiece(3);
        for (int k = 3; k < count; ++k) {
            RecordWith(menu()->mBtn_Step1_RecordSolveSegment, 1.f, "the imitation " + std::to_string(k));
            ASSERT_TRUE(Until([&] { return Settled() && rec()->round().solved == k + 1; }));
        }
        ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    }
    void Enter(State state) {
        switch (state) {
            case State::RecordingOriginal:
                AtStepZero();
                Click(menu()->mBtn_Step0_Record, "record the original");
                ASSERT_TRUE(rec()->recFlag);
                // Long enough to be taken as an original when it is stopped.
                Seconds(loopSeconds_ + 0.1f);
                return;
            case State::ProcessingOriginal:
                AtStepZero();
                Drop(longest_);
                // The dropped file is read on a worker first, then processed on the recorder's helper.
                ASSERT_TRUE(game_.controller->loadingOriginal() || rec()->processingOriginal());
                return;
            case State::RecordingImitation:
            case State::PlayingPiece:
                if (rec()->round().step != 1 || rec()->round().solved < 3)
                    RoundWithThreeImitated();
                else
                    ToPiece(1);
                if (HasFatalFailure()) return;
                if (state == State::PlayingPiece) {
                    Click(menu()->mBtn_Step1_PlaySegment, "play the piece");
                    ASSERT_TRUE(rec()->isPlayState && !rec()->recFlag);
                } else {
                    Click(menu()->mBtn_Step1_RecordSolveSegment, "record the imitation");
                    ASSERT_TRUE(rec()->recFlag);
                }
                return;
            case State::RecordingLastPiece:
                if (rec()->round().step != 2) AllImitated();
                if (HasFatalFailure()) return;
                Click(menu()->label_Step2_Back->gameObject(), "back");
                ASSERT_TRUE(Until([&] { return SettledAt(1); }));
                Click(menu()->mBtn_Step1_RecordSolveSegment, "record the last piece again");
                ASSERT_TRUE(rec()->recFlag);
                return;
            case State::PlayingResult:
                if (rec()->round().step < 3) {
                    AllImitated();
                    if (HasFatalFailure()) return;
                    Click(menu()->label_Step2_Complete->gameObject(), "put together");
                }
                ASSERT_TRUE(Until(
                    [&] { return Settled() && rec()->round().step >= 3 && !rec()->isPlayState; }, 40.f));
                Seconds(1.5f);  // the final view's buttons in place
                Click(menu()->mBtn_Step3_PlaySolve, "play the result");
                ASSERT_TRUE(rec()->isPlayState);
                return;
        }
    }

    void StartOverAnd(SDL_Keycode answer) {
        Tap(rec()->round().step >= 3 ? menu()->mBtn_Step3_StartOver->gameObject()
                                     : menu()->label_Step1_StartOver->gameObject(),
            "start over");
        ASSERT_TRUE(Until([&] { return Shown(menu()->label_StartOver); }, 2.f)) << "the start-over question";
        TapKey(answer);
        ASSERT_TRUE(Until(
            [&] { return menu()->label_StartOver->isHided && !menu()->label_StartOver->inProcess; }, 2.f));
    }

    fs::path long_, longest_;

  protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        const fs::path dir = testenv::FreshDir("takes");
        long_ = dir / "long.wav";
        longest_ = dir / "longest.wav";
        ASSERT_EQ(testenv::Shell("espeak-ng -s 120 -w '" + long_.string() +
                                 "' 'one, two, three, four, five, six, seven, eight, nine, ten'"),
                  0);
        // Nearly a minute: its processing lasts many frames.
        ASSERT_EQ(
            testenv::Shell("sox '" + long_.string() + "' '" + longest_.string() + "' repeat 9 trim 0 59"), 0);
    }
};

struct Press {
    const char* name;
    std::function<void()> act;
};

struct Row {
    State state;
    const char* press;
    Outcome outcome;
};

TEST_F(TakeSafety, NoPressStoresATakeForAnotherPieceAndTheNextRecordPressStartsAFreshTake) {
    const std::vector<Press> presses = {
        {"●", [this] { Tap(RecordButton()->gameObject(), "●"); }},
        {"▶ play", [this] { Tap(menu()->mBtn_Step1_PlaySegment->gameObject(), "play"); }},
        {"♪ imitation", [this] { Tap(menu()->mBtn_Step1_PlayImitation->gameObject(), "imitation"); }},
        {"◀ previous", [this] { Tap(menu()->mBtn_Step1_PrevSegment->gameObject(), "◀"); }},
        {"▶ next", [this] { Tap(menu()->mBtn_Step1_NextSegment->gameObject(), "▶"); }},
        // With a piece imitated the start-over button asks first: Enter answers Yes, Escape No.
        {"start over, and Yes", [this] { StartOverAnd(SDLK_RETURN); }},
        {"start over, and No", [this] { StartOverAnd(SDLK_ESCAPE); }},
        {"the menu's start over", [this] { menu()->StartOver(); }},
        {"the result", [this] { Tap(menu()->mBtn_Step3_PlaySolve->gameObject(), "result"); }},
        {"⚙", [this] { Tap(menu()->mBtn_Step0_Settings->gameObject(), "⚙"); }},
        {"a dropped file", [this] { Drop(long_); }},
        {"Space", [this] { TapKey(SDLK_SPACE); }},
        {"Enter", [this] { TapKey(SDLK_RETURN); }},
        {"←", [this] { TapKey(SDLK_LEFT); }},
        {"→", [this] { TapKey(SDLK_RIGHT); }},
        {"S", [this] { TapKey(SDLK_s); }},
        {"O", [this] { TapKey(SDLK_o); }},
        {"I", [this] { TapKey(SDLK_i); }},
        {"F1", [this] { TapKey(SDLK_F1); }},
        {"Backspace twice",
         [this] {
             TapKey(SDLK_BACKSPACE);
             TapKey(SDLK_BACKSPACE);
         }},
        {"Escape, and Escape again",
         [this] {
             TapKey(SDLK_ESCAPE);
             EXPECT_TRUE(Until([&] { return Shown(menu()->label_Exit); }, 2.f)) << "the quit prompt";
             TapKey(SDLK_ESCAPE);
             EXPECT_TRUE(
                 Until([&] { return menu()->label_Exit->isHided && !menu()->label_Exit->inProcess; }, 2.f));
         }},
    };
    using S = State;
    using O = Outcome;
    const Row rows[] = {
        {S::RecordingOriginal, "⚙", O::TakeGoesOn},
        {S::RecordingOriginal, "Enter", O::TakeGoesOn},
        {S::RecordingOriginal, "←", O::TakeGoesOn},
        {S::RecordingOriginal, "→", O::TakeGoesOn},
        {S::RecordingOriginal, "S", O::TakeGoesOn},
        {S::RecordingOriginal, "O", O::TakeGoesOn},
        {S::RecordingOriginal, "F1", O::TakeGoesOn},
        {S::RecordingOriginal, "I", O::TakeGoesOn},
        {S::RecordingOriginal, "Backspace twice", O::TakeGoesOn},
        {S::RecordingOriginal, "a dropped file", O::TakeGoesOn},
        {S::RecordingOriginal, "Escape, and Escape again", O::TakeGoesOn},
        {S::RecordingOriginal, "the menu's start over", O::StartsOver},
        {S::RecordingOriginal, "Space", O::StopsTake},
        {S::RecordingOriginal, "●", O::StopsTake},

        {S::ProcessingOriginal, "●", O::Nothing},
        {S::ProcessingOriginal, "Space", O::Nothing},
        {S::ProcessingOriginal, "⚙", O::Nothing},
        {S::ProcessingOriginal, "a dropped file", O::Nothing},
        {S::ProcessingOriginal, "Backspace twice", O::Nothing},

        {S::RecordingImitation, "▶ play", O::TakeGoesOn},
        {S::RecordingImitation, "♪ imitation", O::TakeGoesOn},
        {S::RecordingImitation, "I", O::TakeGoesOn},
        {S::RecordingImitation, "◀ previous", O::TakeGoesOn},
        {S::RecordingImitation, "▶ next", O::TakeGoesOn},
        {S::RecordingImitation, "Enter", O::TakeGoesOn},
        {S::RecordingImitation, "←", O::TakeGoesOn},
        {S::RecordingImitation, "→", O::TakeGoesOn},
        {S::RecordingImitation, "S", O::TakeGoesOn},
        {S::RecordingImitation, "O", O::TakeGoesOn},
        {S::RecordingImitation, "F1", O::TakeGoesOn},
        {S::RecordingImitation, "Escape, and Escape again", O::TakeGoesOn},
        {S::RecordingImitation, "●", O::StopsTake},
        {S::RecordingImitation, "Space", O::StopsTake},
        {S::RecordingImitation, "start over, and No", O::TakeGoesOn},
        {S::RecordingImitation, "start over, and Yes", O::StartsOver},
        {S::RecordingImitation, "Backspace twice", O::StartsOver},

        {S::RecordingLastPiece, "▶ next", O::TakeGoesOn},
        {S::RecordingLastPiece, "→", O::TakeGoesOn},
        {S::RecordingLastPiece, "◀ previous", O::TakeGoesOn},
        {S::RecordingLastPiece, "♪ imitation", O::TakeGoesOn},
        {S::RecordingLastPiece, "I", O::TakeGoesOn},
        {S::RecordingLastPiece, "Space", O::StopsTake},

        {S::PlayingPiece, "●", O::Nothing},
        {S::PlayingPiece, "Space", O::Nothing},
        {S::PlayingPiece, "▶ play", O::Nothing},
        {S::PlayingPiece, "Enter", O::Nothing},
        {S::PlayingPiece, "♪ imitation", O::Nothing},
        {S::PlayingPiece, "I", O::Nothing},
        {S::PlayingPiece, "S", O::Nothing},
        {S::PlayingPiece, "◀ previous", O::MovesBack},
        {S::PlayingPiece, "←", O::MovesBack},
        {S::PlayingPiece, "▶ next", O::MovesOn},
        {S::PlayingPiece, "→", O::MovesOn},
        {S::PlayingPiece, "Escape, and Escape again", O::Nothing},
        {S::PlayingPiece, "start over, and Yes", O::StartsOver},
        {S::PlayingPiece, "Backspace twice", O::StartsOver},

        {S::PlayingResult, "the result", O::Nothing},
        {S::PlayingResult, "Enter", O::Nothing},
        {S::PlayingResult, "Space", O::Nothing},
        {S::PlayingResult, "←", O::Nothing},
        {S::PlayingResult, "→", O::Nothing},
        {S::PlayingResult, "I", O::Nothing},
        {S::PlayingResult, "Escape, and Escape again", O::Nothing},
        {S::PlayingResult, "start over, and No", O::Nothing},
        {S::PlayingResult, "start over, and Yes", O::StartsOver},
        {S::PlayingResult, "Backspace twice", O::StartsOver},
    };
    const char* stateNames[] = {"recording the original", "processing the original",
                                "recording an imitation", "recording the last piece again",
                                "playing a piece",        "playing the result"};

    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(stateNames[int(row.state)]) + " × " + row.press);
        const Press* press = nullptr;
        for (const Press& p : presses)
            if (std::string(p.name) == row.press) press = &p;
        ASSERT_TRUE(press);
        Enter(row.state);
        if (HasFatalFailure()) return;

        const AudioClipPtr original = rec()->round().original;
        const AudioClipPtr result = rec()->round().result;
        const std::vector<AudioClipPtr> pieces = rec()->round().solves;
        const int step = rec()->round().step;
        const int piece = rec()->round().piece;
        const bool taking = rec()->recFlag;
        const bool recordingOriginal = taking && step == 0;

        press->act();
        if (HasFatalFailure()) return;
        Frames(2);

        switch (row.outcome) {
            case Outcome::TakeGoesOn:
                EXPECT_TRUE(rec()->recFlag) << "the take ended";
                EXPECT_EQ(rec()->round().step, step);
                EXPECT_EQ(rec()->round().piece, piece) << "the take moved to another piece";
                // Stopped by the player, as the take ends: stored for its own piece.
                Click(RecordButton(), "stop");
                break;
            case Outcome::StopsTake:
                EXPECT_FALSE(rec()->recFlag);
                break;
            case Outcome::Nothing:
                EXPECT_EQ(rec()->recFlag, taking);
                EXPECT_EQ(rec()->round().piece, piece);
                break;
            case Outcome::MovesBack:
            case Outcome::MovesOn:
                EXPECT_EQ(rec()->round().piece, piece + (row.outcome == Outcome::MovesOn ? 1 : -1));
                break;
            case Outcome::StartsOver:
                EXPECT_FALSE(rec()->recFlag) << "the take runs on under the start-over";
                ASSERT_TRUE(Until([&] { return SettledAt(0); }));
                Seconds(0.5f);
                EXPECT_FALSE(rec()->recFlag);
                EXPECT_FALSE(rec()->processingOriginal()) << "the thrown-away take is processed";
                EXPECT_EQ(menu()->mBtn_Step0_Record->GetState(), 0) << "■ is still shown";
                EXPECT_EQ(menu()->txt_Timer->text, "") << "the timer runs on";
                EXPECT_TRUE(menu()->mBtn_Step0_Settings->interactable);
                break;
        }
        ASSERT_TRUE(Until([&] { return !rec()->processingOriginal() && Settled(); }, 30.f)) << LogText();
        // A new original (stopped or from the file) makes a new round; otherwise nothing but the take's own
        // piece has changed.
        const bool newRound = rec()->round().original != original;
        if (newRound) {
            EXPECT_TRUE(recordingOriginal || row.state == State::ProcessingOriginal)
                << "the original changed";
            EXPECT_EQ(rec()->round().step, 1);
            EXPECT_EQ(rec()->round().solved, 0);
            for (const AudioClipPtr& clip : rec()->round().solves) EXPECT_FALSE(clip);
        } else {
            EXPECT_EQ(rec()->round().result, result) << "the result changed";
            ASSERT_EQ(rec()->round().solves.size(), pieces.size());
            const bool stored = taking && !recordingOriginal && row.outcome != Outcome::StartsOver;
            for (size_t k = 0; k < pieces.size(); ++k) {
                if (stored && int(k) == piece)
                    EXPECT_NE(rec()->round().solves[k], pieces[k]) << "the take was not stored for its piece";
                else
                    EXPECT_EQ(rec()->round().solves[k], pieces[k])
                        << "the imitation of piece " << k + 1 << " changed";
            }
        }

        // The next record press starts a fresh take (where a record button is shown).
        ASSERT_TRUE(Until([&] { return !rec()->isPlayState && Settled(); }, 40.f));
        const int count = int(rec()->round().pieces.size());
        if (rec()->round().step == 0 || (rec()->round().step == 1 && rec()->round().piece < count)) {
            MenuButton* button = RecordButton();
            ASSERT_TRUE(Until([&] { return button->interactable; }, 5.f));
            Click(button, "●");
            EXPECT_TRUE(rec()->recFlag) << "the record press stopped a take instead of starting one";
            EXPECT_LT(Timer::main->currentTime, 0.5f) << "the take did not start afresh";
            EXPECT_EQ(button->GetState(), 1);
            if (rec()->round().step == 0) {
                menu()->StartOver();
                ASSERT_TRUE(Until([&] { return SettledAt(0); }));
            } else {
                const int at = rec()->round().piece;
                const std::vector<AudioClipPtr> before = rec()->round().solves;
                Seconds(1.f);
                Click(button, "■");
                ASSERT_TRUE(Until([&] { return Settled(); }));
                for (size_t k = 0; k < before.size(); ++k)
                    EXPECT_EQ(rec()->round().solves[k] != before[k], int(k) == at) << "piece " << k + 1;
            }
        }
    }
}

}  // namespace
