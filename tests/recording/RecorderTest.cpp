// The recording flow driven by calls: the timer, the automatic stops, refused originals, solves and their
// guards, segment navigation, the final solve, playback, the debug values, and whole rounds.
#include <numeric>

#include "recording/RecorderScene.h"
#include "support/RoundSeam.h"

using namespace rectest;

namespace {

// Four words with pauses between them: an original of several slices.
std::vector<float> Phrase() {
    // The pauses of 0.6 s are what the recorder can cut at; the silence at both ends gives the
    // first and last slice something to trim.
    return Concat({Silence(0.3f), Speech("seven"), Silence(0.6f), Speech("yellow"), Silence(0.6f),
                   Speech("umbrellas"), Silence(0.6f), Speech("tomorrow"), Silence(0.4f)});
}

// A segment's position is its centre, so the left edge lies half a width before it: a strip at 2
// with width 4 starts at 0.
float LeftEdge(const Spectre::Segment& s) {
    return s.PositionX() - s.Width() * 0.5f;
}

}  // namespace

// Step 0 has the limit of 60 s; steps 1 and 3 both show 10 s. The seconds are rounded, not cut:
// 9.996 reads 10.00, so the text can show the limit a moment before the clock has reached it.
TEST(TimerText, ShowsTwoDecimalsAndTheLimitOfTheStep) {
    struct Case {
        float seconds;
        int step;
        const char* text;
    };
    const Case cases[] = {
        {0.f, 0, "0.00 / 60.00"},     {3.27f, 0, "3.27 / 60.00"},  {3.27f, 1, "3.27 / 10.00"},
        {9.996f, 1, "10.00 / 10.00"}, {59.5f, 0, "59.50 / 60.00"}, {1.f, 3, "1.00 / 10.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::Format(c.seconds, c.step), c.text) << c.seconds << " " << c.step;
}

class Recording : public RecorderScene {
  protected:
    // An accepted original of the phrase, at step 1 once the menu has settled.
    void AcceptedOriginal() {
        RecordOriginalOf(Phrase());
        ASSERT_FALSE(recorder->round().pieces.empty());
        SettleMenu();
        ASSERT_EQ(recorder->round().step, 1);
    }
    // Plays the current slice to its end and waits for the solve button to come back.
    void PlaySlice() {
        recorder->PlayCurrentSegment();
        ASSERT_TRUE(RunUntil([&] { return !recorder->isPlayState; }, 5.f));
        ASSERT_TRUE(RunUntil([&] { return menu->mBtn_Step1_RecordSolveSegment->interactable; }, 3.f));
    }
};

TEST_F(Recording, TheTimerTextFollowsTheClockWithTheLimitOfTheStep) {
    Build();
    rt.SetFrameSeconds(0.01f);
    recorder->RecordOriginal();
    Step(327);
    EXPECT_EQ(timerText->text, "3.27 / 60.00");
    RoundSeam::Of(*recorder).step = 1;
    Step();
    EXPECT_EQ(timerText->text, "3.28 / 10.00");
    timer->StopTimer();
    EXPECT_EQ(timerText->text, "");
    EXPECT_NEAR(timer->currentTime, 3.28f, 1e-4);
}

TEST_F(Recording, StartingARecordingClearsThePlayButtonsInTheNextFrame) {
    Build();
    for (auto* b : {menu->mBtn_Step1_PlaySegment.get(), menu->mBtn_Step3_PlaySolve.get(),
                    menu->mBtn_Step4_PlayOriginal.get()})
        b->SetState(1);
    recorder->RecordOriginal();
    // The play state is raised at once and falls in the next frame, and the button states are
    // cleared by then too. Code that reads them in the frame of the start still sees the old
    // playback.
    EXPECT_TRUE(recorder->isPlayState);
    EXPECT_FALSE(menu->mBtn_Step0_Settings->interactable);
    Step();
    EXPECT_FALSE(recorder->isPlayState);
    EXPECT_EQ(menu->mBtn_Step1_PlaySegment->GetState(), 0);
    EXPECT_EQ(menu->mBtn_Step3_PlaySolve->GetState(), 0);
    EXPECT_EQ(menu->mBtn_Step4_PlayOriginal->GetState(), 0);
    EXPECT_TRUE(recorder->recFlag);
}

TEST_F(Recording, RefusedOriginalsShowTheirErrorAndStartOver) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        float seconds;  // how long the recording runs
        int error;
        bool drawingRuns;  // the live drawing goes on only after the length test refused
    };
    std::vector<float> negative(size_t(2 * kRate), -0.5f);
    const Case cases[] = {
        {"0.8 s", Speech("hello"), 0.8f, 0, true},
        {"silence", Silence(2.f), 2.f, 1, false},
        {"only negative samples", negative, 2.f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        recorder->RecordOriginal_StartStop();
        Feed(c.samples);
        Step(int(c.seconds * 60.f));
        ASSERT_TRUE(view.spectre->cor_DrawPeaks.IsRunning());
        recorder->RecordOriginal_StartStop();
        EXPECT_FALSE(recorder->recFlag);
        EXPECT_FALSE(menu->mBtn_Step0_Settings->interactable) << "off while the original is processed";
        FinishProcessing();
        EXPECT_EQ(errors->lastErrorID, c.error);
        EXPECT_FALSE(errorLabel->isHided);
        EXPECT_EQ(view.spectre->cor_DrawPeaks.IsRunning(), c.drawingRuns);
        EXPECT_TRUE(recorder->round().pieces.empty());
        EXPECT_TRUE(menu->mBtn_Step0_Settings->interactable);
        SettleMenu();
        EXPECT_EQ(recorder->round().step, 0);
        // The start-over cleared the strips.
        EXPECT_FALSE(view.spectre->segmentOriginal && view.spectre->segmentOriginal->goMain);
        rt.scene().Teardown();
    }
}

TEST_F(Recording, AOneSecondRecordingPassesTheLengthTest) {
    Build();
    recorder->RecordOriginal_StartStop();
    Feed(Concat({Speech("yes"), Silence(1.f)}));
    Step(60);
    recorder->RecordOriginal_StartStop();
    FinishProcessing();
    EXPECT_FALSE(recorder->round().pieces.empty());
    EXPECT_TRUE(errorLabel->isHided);
}

TEST_F(Recording, TheOriginalIsTakenInALaterFrameAndNoRecordingStartsMeanwhile) {
    Build();
    recorder->RecordOriginal_StartStop();
    Feed(Phrase());
    StepSeconds(float(Phrase().size()) / kRate + 0.2f);
    menu->mBtn_Step0_Record->SetState(1);
    recorder->RecordOriginal_StartStop();
    EXPECT_TRUE(recorder->processingOriginal());
    EXPECT_TRUE(recorder->round().pieces.empty());
    EXPECT_FALSE(menu->mBtn_Step0_Settings->interactable);
    // A press of the record button before the result is in starts nothing.
    LogCapture log;
    recorder->RecordOriginal_StartStop();
    EXPECT_FALSE(recorder->recFlag);
    EXPECT_EQ(menu->mBtn_Step0_Record->GetState(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "still being processed"));
    FinishProcessing();
    EXPECT_FALSE(recorder->round().pieces.empty());
    EXPECT_TRUE(menu->mBtn_Step0_Settings->interactable);
    EXPECT_TRUE(menu->cor_ShowLabelsForStep.IsRunning());
}

TEST_F(Recording, AnAcceptedOriginalGivesSlicesTheOriginalStripAndStepOne) {
    Build();
    RecordOriginalOf(Phrase());
    const size_t count = recorder->round().pieces.size();
    ASSERT_GE(count, 3u);
    ASSERT_TRUE(recorder->round().original);
    EXPECT_EQ(recorder->round().original->name(), "Clip_Original");
    EXPECT_EQ(recorder->round().solves.size(), count);
    EXPECT_EQ(recorder->round().piece, 0);
    EXPECT_EQ(recorder->round().solved, 0);
    EXPECT_FALSE(view.spectre->cor_DrawPeaks.IsRunning());
    EXPECT_EQ(view.spectre->list_SolveSegments.size(), count);
    EXPECT_EQ(view.spectre->list_OriginalSegmentsData.size(), count);
    ASSERT_TRUE(view.spectre->segmentOriginal);
    EXPECT_NEAR(LeftEdge(*view.spectre->segmentOriginal), 0.f, 1e-4);
    EXPECT_NEAR(view.spectre->segmentOriginal->Width(), 20.f * recorder->round().original->length() / 60.f,
                1e-3);
    EXPECT_EQ(view.spectre->segmentOriginal->materialMain->GetFloat("_SegmentEnd"),
              float(recorder->round().pieces[0].sliceTo) / float(recorder->round().original->samples()));
    EXPECT_EQ(menu->txt_SegmentID->text, "Segment 1/" + std::to_string(count));
    SettleMenu();
    EXPECT_EQ(recorder->round().step, 1);
}

TEST_F(Recording, AnOriginalFromAFileGetsItsWholeStripAsARecordedOneDoes) {
    Build();
    const std::vector<float> phrase = Phrase();
    ASSERT_TRUE(recorder->ProcessOriginalFrom(phrase));
    ASSERT_TRUE(RunUntil([&] { return !recorder->processingOriginal() && recorder->round().original; }, 5.f));
    ASSERT_TRUE(view.spectre->segmentOriginal) << "a file's original had no strip in the track";
    const auto& strip = *view.spectre->segmentOriginal;
    EXPECT_NEAR(LeftEdge(strip), 0.f, 1e-4);
    EXPECT_NEAR(strip.Width(), 20.f * recorder->round().original->length() / 60.f, 1e-3);
    ASSERT_TRUE(strip.texMain);
    float loudest = 0;
    for (int x = 0; x < strip.texMain->width(); ++x)
        for (int y = 0; y < strip.texMain->height(); ++y)
            loudest = std::max(loudest, strip.texMain->GetPixel(x, y).r);
    EXPECT_GT(loudest, 0.f) << "the strip shows no level";
}

// Once a take is processed the round holds its clips and slices; the recorder itself keeps no buffer of
// the take's length (the processing's detection copy was one, held until the next take).
TEST_F(Recording, AProcessedTakeLeavesNoBufferOfItsLengthInTheRecorder) {
    Build();
    ASSERT_TRUE(recorder->ProcessOriginalFrom(Phrase()));
    ASSERT_TRUE(RunUntil([&] { return !recorder->processingOriginal() && recorder->round().original; }, 5.f));
    ASSERT_FALSE(recorder->round().pieces.empty());
    EXPECT_EQ(recorder->samplesData.capacity(), 0u) << "the original's";
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
    SettleMenu();
    RecordSolveOf(Concat({Silence(0.3f), Speech("ma"), Silence(0.3f)}));
    ASSERT_TRUE(recorder->round().solves[0]);
    EXPECT_EQ(recorder->samplesData.capacity(), 0u) << "a solve's";
    EXPECT_EQ(recorder->recCurrent_SamplesData.capacity(), 0u);
}

// The processing runs on a helper thread: it must work with the slice length of the moment it started,
// whatever the setting holds by the time the thread reads it.
TEST_F(Recording, AnOriginalIsSlicedWithTheSliceLengthOfTheMomentItsProcessingStarted) {
    Build();
    const std::vector<float> phrase = Phrase();
    const float duration = float(phrase.size()) / float(kRate);
    ProcessingParams atStart = CurrentProcessingParams();
    atStart.segmentLength = 3.f;
    ProcessingParams later = atStart;
    later.segmentLength = 1.f;
    const size_t slices = ProcessOriginal(phrase, duration, atStart).list_trimInfo.size();
    ASSERT_NE(slices, ProcessOriginal(phrase, duration, later).list_trimInfo.size());

    Settings::segmentLength = atStart.segmentLength;
    ASSERT_TRUE(recorder->ProcessOriginalFrom(phrase));
    Settings::segmentLength = later.segmentLength;
    ASSERT_TRUE(RunUntil([&] { return !recorder->processingOriginal() && recorder->round().original; }, 5.f));
    EXPECT_EQ(recorder->round().pieces.size(), slices);
}

TEST_F(Recording, ASolveStopsInTheFirstFrameTheTimerReachesTenSeconds) {
    Build();
    AcceptedOriginal();
    menu->mBtn_Step1_RecordSolveSegment->SetState(1);
    recorder->RecordSolve_StartStop();
    Feed(Speech("la la la la la la la"));
    float before = 0;
    while (recorder->recFlag) {
        before = timer->currentTime;
        Step();
        ASSERT_LT(timer->currentTime, 11.f);
    }
    EXPECT_LT(before, 10.f);
    EXPECT_GE(timer->currentTime, 10.f);
    EXPECT_EQ(menu->mBtn_Step1_RecordSolveSegment->GetState(), 0);
    EXPECT_TRUE(recorder->round().solves[0]);
    EXPECT_EQ(recorder->round().piece, 1);
}

TEST_F(Recording, ASolveIsPaddedToItsSliceAndMovesToTheNextSlice) {
    Build(Debugging());
    AcceptedOriginal();
    const TrimInfo slice = recorder->round().pieces[0];
    RecordSolveOf(Concat({Silence(0.3f), Speech("ma"), Silence(0.3f)}));
    const AudioClipPtr& clip = recorder->round().solves[0];
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "name");
    const auto samples = clip->GetAll();
    ASSERT_GT(samples.size(), size_t(slice.leftClippedSamples + slice.rightClippedSamples));
    for (int i = 0; i < slice.leftClippedSamples; ++i) ASSERT_EQ(samples[size_t(i)], 0.f);
    for (int i = 0; i < slice.rightClippedSamples; ++i)
        ASSERT_EQ(samples[samples.size() - 1 - size_t(i)], 0.f);
    EXPECT_EQ(recorder->round().piece, 1);
    EXPECT_EQ(recorder->round().solved, 1);
    // The raw recordings are kept in debug mode.
    ASSERT_TRUE(recorder->debugClipOriginal);
    EXPECT_EQ(recorder->debugClipOriginal->name(), "Clip_Original");
    ASSERT_EQ(recorder->debugListClipsSolve.size(), 1u);
    EXPECT_EQ(recorder->debugListClipsSolve[0]->name(), "Clip_Solve_0");
    RecordSolveOf(Speech("ma"));
    ASSERT_EQ(recorder->debugListClipsSolve.size(), 2u);
    EXPECT_EQ(recorder->debugListClipsSolve[1]->name(), "Clip_Solve_1");
    // The row is laid out under the original: solve 1 starts at slice 1's left point, its neighbours
    // touch it.
    StepSeconds(1.f);
    recorder->SetSegment(1);
    StepSeconds(1.f);
    const auto& row = view.spectre->list_SolveSegments;
    EXPECT_NEAR(LeftEdge(*row[1]), view.spectre->list_OriginalSegmentsData[1].pointLeft, 1e-3);
    EXPECT_NEAR(row[0]->PositionX() + row[0]->Width() * 0.5f, LeftEdge(*row[1]), 1e-3);
    EXPECT_NEAR(LeftEdge(*row[2]), row[1]->PositionX() + row[1]->Width() * 0.5f, 1e-3);
}

TEST_F(Recording, WithEverySliceSolvedRecordingAndStoppingASolveTouchNoSlice) {
    Build();
    AcceptedOriginal();
    const int count = int(recorder->round().pieces.size());
    recorder->SetSegment(count);
    ASSERT_EQ(recorder->round().piece, count);
    LogCapture log;
    menu->mBtn_Step1_RecordSolveSegment->SetState(1);
    recorder->RecordSolve_StartStop();
    EXPECT_FALSE(recorder->recFlag);
    EXPECT_EQ(menu->mBtn_Step1_RecordSolveSegment->GetState(), 0);
    // A stop reached some other way (the automatic stop, a bound control) stores nothing either.
    recorder->recFlag = true;
    recorder->StopRecordSolve();
    EXPECT_FALSE(recorder->recFlag);
    EXPECT_EQ(recorder->round().piece, count);
    for (const auto& clip : recorder->round().solves) EXPECT_FALSE(clip);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    recorder->PlayCurrentSegment();
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(Recording, SegmentNavigationClampsAndWritesTheCounterAndTheSegmentLine) {
    Build();
    AcceptedOriginal();
    const int count = int(recorder->round().pieces.size());
    const std::string total = "/" + std::to_string(count);
    struct Case {
        int val;
        int current;
        std::string text;
    };
    const Case cases[] = {
        {-1, 0, "Segment 1" + total},
        {1, 1, "Segment 2" + total},
        {count + 3, count, "Segment " + std::to_string(count) + total},
        {count, count, "Segment " + std::to_string(count) + total},
    };
    for (const Case& c : cases) {
        recorder->SetSegment(c.val);
        EXPECT_EQ(recorder->round().piece, c.current) << c.val;
        EXPECT_EQ(menu->txt_SegmentID->text, c.text) << c.val;
        EXPECT_EQ(menu->mat_SegmentLine->GetInt("_SegmentsCount"), count);
        EXPECT_EQ(menu->mat_SegmentLine->GetInt("_SegmentID"), c.val);
    }
    // Next past the last slice shows step 2; Previous from there goes back to step 1.
    recorder->SetSegment(count - 1);
    recorder->SetSegmentNext();
    SettleMenu();
    EXPECT_EQ(recorder->round().step, 2);
    recorder->SetSegmentPrevious();
    EXPECT_EQ(recorder->round().piece, count - 1);
    SettleMenu();
    EXPECT_EQ(recorder->round().step, 1);
}

TEST_F(Recording, TheSolveButtonWaitsForTheCameraAfterASlicePlayed) {
    Build();
    AcceptedOriginal();
    // A long move keeps the camera busy past the end of the slice's playback.
    recorder->PlayCurrentSegment();
    EXPECT_FALSE(menu->mBtn_Step1_RecordSolveSegment->interactable);
    const int length = player->clip()->samples();
    // The move begins within the last tenth of a second of the slice (2205 samples), so the camera
    // is surely still under way when the sound ends.
    ASSERT_TRUE(RunUntil([&] { return player->timeSamples() > length - kRate / 10; }, 5.f));
    view.cameraController->MoveToPoint(5.f);
    ASSERT_TRUE(RunUntil([&] { return !recorder->isPlayState; }, 1.f));
    EXPECT_TRUE(recorder->setInteractableRunning());
    EXPECT_FALSE(menu->mBtn_Step1_RecordSolveSegment->interactable);
    ASSERT_TRUE(RunUntil([&] { return !view.cameraController->cor_MoveTo; }, 3.f));
    // The task that waits for the camera sees the end of the move in its own turn, so one more
    // frame is given before the button is checked.
    Step();
    EXPECT_TRUE(menu->mBtn_Step1_RecordSolveSegment->interactable);
    EXPECT_FALSE(recorder->setInteractableRunning());
}

TEST_F(Recording, TheDebugFieldShowsAndSetsTheThresholdFactorWithAPoint) {
    Build();
    recorder->GetDebugParam();
    EXPECT_EQ(thresholdField->text(), "2");
    struct Case {
        const char* text;
        float value;  // the factor after SetDebugParam (from 2)
    };
    // Spaces around the number, a plus sign, a minus sign and an exponent are accepted. A decimal
    // comma, words, an empty field, nan and trailing letters leave the factor as it was.
    const Case cases[] = {{"2.5", 2.5f}, {" 0.125 ", 0.125f}, {"+3", 3.f},  {"-1e-2", -0.01f}, {"2,5", 2.f},
                          {"abc", 2.f},  {"", 2.f},           {"nan", 2.f}, {"1.5x", 2.f}};
    for (const Case& c : cases) {
        // Setting the factor back to 2 for each case keeps a refused text from passing or failing
        // on the value of the case before.
        Settings::thresholdFactor = 2;
        thresholdField->SetText(c.text);
        recorder->SetDebugParam();
        EXPECT_EQ(Settings::thresholdFactor, c.value) << '"' << c.text << '"';
    }
    Settings::thresholdFactor = 0.125f;
    recorder->GetDebugParam();
    EXPECT_EQ(thresholdField->text(), "0.125");
}

TEST_F(Recording, TheRoundTellsEachChangeAndEntersAStepOnlyWhenTheScreensHaveLeftTheOldOne) {
    Build();
    // Each announcement with the step the recorder reports at that moment.
    std::vector<std::string> told;
    auto note = [&](const std::string& what) {
        told.push_back(what + " @" + std::to_string(recorder->round().step));
    };
    recorder->onStepRequested.AddListener([&](int step) { note("asks " + std::to_string(step)); });
    recorder->onStepChanged.AddListener([&](int step) { note("enters " + std::to_string(step)); });
    recorder->onPieceChanged.AddListener([&](int piece) { note("piece " + std::to_string(piece)); });
    recorder->onTakeStarted.AddListener([&](int step) { note("take " + std::to_string(step)); });
    recorder->onOriginalProcessed.AddListener([&](std::span<const float>, bool) { note("original"); });
    recorder->onTakeStored.AddListener(
        [&](int piece, std::span<const float>) { note("stored " + std::to_string(piece)); });

    RecordOriginalOf(Phrase());
    ASSERT_GE(recorder->round().pieces.size(), 2u);
    EXPECT_EQ(told, (std::vector<std::string>{"take 0 @0", "original @0", "piece 0 @0", "asks 1 @0"}));
    EXPECT_EQ(recorder->round().step, 0) << "the menu is still hiding the first step's labels";
    SettleMenu();
    EXPECT_EQ(told.back(), "enters 1 @1");

    told.clear();
    PlaySlice();
    RecordSolveOf(Concat({Speech("mo"), Silence(0.2f)}));
    EXPECT_EQ(told, (std::vector<std::string>{"take 1 @1", "stored 0 @1", "piece 1 @1"}));
}

TEST_F(Recording, AWholeRoundAndASecondOne) {
    Build();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AcceptedOriginal();
        const int count = int(recorder->round().pieces.size());
        for (int k = 0; k < count; ++k) {
            PlaySlice();
            RecordSolveOf(Concat({Speech(k % 2 ? "ta" : "mo"), Silence(0.2f)}));
            EXPECT_EQ(recorder->round().piece, k + 1);
            SettleMenu();
        }
        EXPECT_EQ(recorder->round().step, 2);
        StepSeconds(1.f);
        EXPECT_TRUE(view.checkFinish->cor_ShowHide || view.checkFinish->alpha > 0.f);
        EXPECT_GT(view.checkFinish->alpha, 0.f);

        recorder->ShowFinalSolve();
        ASSERT_TRUE(recorder->round().result);
        int want = 0;
        for (int k = 0; k < count; ++k)
            want += recorder->round().solves[size_t(k)]->samples() +
                    recorder->round().pieces[size_t(k)].pauseRight;
        EXPECT_EQ(recorder->round().result->samples(), want);
        EXPECT_EQ(recorder->round().result->name(), "Clip_Solve");
        EXPECT_EQ(Globals::roundCounter, round + 1);
        SettleMenu();
        EXPECT_EQ(recorder->round().step, 3);
        // The final view: both strips from x = 0, the original behind.
        ASSERT_TRUE(view.spectre->segmentSolve);
        EXPECT_NEAR(LeftEdge(*view.spectre->segmentSolve), 0.f, 1e-4);
        EXPECT_NEAR(LeftEdge(*view.spectre->segmentOriginal), 0.f, 1e-4);
        EXPECT_EQ(view.spectre->list_SolveSegments.size(), 1u);

        recorder->PlaySolve();
        EXPECT_FALSE(menu->mBtn_Step4_PlayOriginal->interactable);
        ASSERT_TRUE(RunUntil([&] { return recorder->round().step == 4; }, 90.f));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_TRUE(menu->mBtn_Step4_PlayOriginal->interactable);
        EXPECT_TRUE(menu->mBtn_Step3_PlaySolve->interactable);
        StepSeconds(1.5f);
        EXPECT_NEAR(menu->mBtn_Step3_PlaySolve->srcScale, 0.85f, 1e-5);

        recorder->PlayOriginal();
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(player->clip(), recorder->round().original);
        ASSERT_TRUE(RunUntil([&] { return !recorder->isPlayState; }, 30.f));

        menu->StartOver();
        SettleMenu();
        EXPECT_EQ(recorder->round().step, 0);
        EXPECT_EQ(recorder->round().piece, 0);
        EXPECT_NEAR(menu->mBtn_Step3_PlaySolve->srcScale, 1.f, 1e-5);
    }
    // Nothing is left running once the last animations are over.
    StepSeconds(3.f);
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);
}
