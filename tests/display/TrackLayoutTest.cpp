// The track view: the solve row, the slice points, the layout and switch animations, the new round and
// the microphone level.
#include <cmath>

#include "DisplayFixture.h"
#include "util/Ease.h"

namespace {

// Builds a track from constant-level sound, so strip widths follow from durations alone: at 22050
// samples per second, 3 s of sound make 1 unit of width. MakeOriginal has to run before
// RecordSolve, because it creates both the row of solves and the slice points that the layout
// aligns them to. Tests then choose segmentCurrent, start a layout or a switch and step frames to
// see where it ends.
class TrackLayoutTest : public DisplayTest {
  protected:
    // An original of `seconds` cut into slices at the given sample boundaries, sliced and recalculated the
    // way the recorder leaves the track after processing.
    void MakeOriginal(float seconds, const std::vector<int>& cuts) {
        auto original = std::make_shared<Spectre::Segment>(true);
        original->SetName("SpectreOriginal");
        original->SetActive(true);
        track().segmentOriginal = original;
        const auto samples = Constant(seconds, 0.2f);
        rec->originalLength = int(samples.size());
        original->Recalculate(samples);
        std::vector<TrimInfo> slices;
        // Neighbouring cuts share a boundary, so n cuts give n - 1 slices without gaps: {0, 33075,
        // 99225, 132300} gives three. Writing i + 1 < size keeps an empty list from wrapping the
        // unsigned size.
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            TrimInfo t;
            t.sliceFrom = cuts[i];
            t.sliceTo = cuts[i + 1];
            slices.push_back(t);
        }
        // One solve for each slice, so index k means the same piece in list_SolveSegments and in
        // list_OriginalSegmentsData.
        track().CreateSolveSegments(int(slices.size()));
        track().CreateAndFillOriginalSegmentsData(slices);
        // With the original as current there is no solve to lay the row around; a test that needs
        // a layout must pick one, directly or through RecordSolve.
        track().segmentCurrent = original;
    }
    Spectre::Segment& Solve(int k) { return *track().list_SolveSegments[size_t(k)]; }
    // PositionX is the strip's centre, so each edge lies half a width away from it.
    float Left(const Spectre::Segment& s) { return s.PositionX() - s.Width() / 2; }
    float Right(const Spectre::Segment& s) { return s.PositionX() + s.Width() / 2; }

    // Records solve k as the recorder does: shown, cleared, then recalculated from `seconds` of sound.
    void RecordSolve(int k, float seconds) {
        // The current solve is set before the layout, since the layout places that solve at its
        // slice's start and hangs the others on it.
        track().segmentCurrent = track().list_SolveSegments[size_t(k)];
        // This runs before Recalculate gives the solve its new width, so neighbours may stand
        // wrongly afterwards until the next layout chains them again.
        track().StopUpdateAndSetSegmentPositionsImmediate();
        Solve(k).SetActive(true);
        Solve(k).Clear();
        Solve(k).Recalculate(Constant(seconds, 0.3f));
    }
};

}  // namespace

TEST_F(TrackLayoutTest, TheSolveRowIsHiddenNamedAndStartsAtZero) {
    track().CreateSolveSegments(3);
    ASSERT_EQ(track().list_SolveSegments.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Solve(k).id, k);
        EXPECT_FALSE(Solve(k).isOrig);
        EXPECT_EQ(Solve(k).goMain->name, "SpectreSolve_" + std::to_string(k));
        EXPECT_FALSE(Solve(k).goMain->activeSelf());
        EXPECT_FALSE(Solve(k).activeSelf);
        EXPECT_EQ(Solve(k).Width(), 20.f);
    }
    EXPECT_EQ(Left(Solve(0)), 0.f);
    // The new strips all lie on the same spot, 20 wide around centre 10. Only a later layout sets
    // them side by side.
    EXPECT_EQ(Solve(1).PositionX(), 10.f);
    EXPECT_EQ(Solve(2).PositionX(), 10.f);
    // A new row replaces the old list.
    track().CreateSolveSegments(1);
    EXPECT_EQ(track().list_SolveSegments.size(), 1u);
}

TEST_F(TrackLayoutTest, SlicePointsFollowTheOriginalsGeometry) {
    // 6 s of original: 2 units; slices at 0, 1.5, 4.5 and 6 s.
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    const auto& points = track().list_OriginalSegmentsData;
    ASSERT_EQ(points.size(), 3u);
    // Each boundary is its share of the original's samples times the strip's width: 33075 / 132300
    // * 2 = 0.5 and 99225 / 132300 * 2 = 1.5.
    const float expected[][2] = {{0.f, 0.5f}, {0.5f, 1.5f}, {1.5f, 2.f}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(points[k].pointLeft, expected[k][0], 1e-5f) << k;
        EXPECT_NEAR(points[k].pointRight, expected[k][1], 1e-5f) << k;
        EXPECT_NEAR(points[k].pointCenter, (expected[k][0] + expected[k][1]) / 2, 1e-5f) << k;
    }
}

TEST_F(TrackLayoutTest, LayoutSlidesTheRowUnderTheCurrentSliceAndChainsItEdgeToEdge) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    RecordSolve(1, 4.5f);  // longer than its slice: 1.5 units against a slice of 1
    RecordSolve(2, 1.f);
    // Slice 1 becomes current with the row somewhere else.
    for (int k = 0; k < 3; ++k) Solve(k).MovePosition({Solve(k).PositionX() + 3.f, 0, 0.1f});
    track().segmentCurrent = track().list_SolveSegments[1];
    track().ConnectRemainingSegments();
    EXPECT_NEAR(Left(Solve(2)), Right(Solve(1)), 1e-5f);
    // Read after the chaining and before the slide, so it is the position the easing starts from.
    const float start1 = Solve(1).PositionX();
    // The left edge goes to the slice's start, so the centre's goal is 0.5 + 1.5 / 2 = 1.25. The
    // strip then ends at 2, past its slice's end at 1.5, and solve 2 follows from there rather
    // than from its own slice's start.
    const float target1 = track().list_OriginalSegmentsData[1].pointLeft + Solve(1).Width() / 2;
    const float t0 = Now();
    track().UpdateSegmentPositions();

    // Half-way through the 0.7 s the row has moved InOutQuad of the way; z untouched.
    StepFor(0.35f);
    // Uses the time that really passed, because StepFor advances in whole frames and may not stop
    // at exactly 0.35 s. The wider tolerance on the next check is there for the same reason.
    const float e = Ease::InOutQuad((Now() - t0) / 0.7f);
    EXPECT_NEAR(e, 0.5f, 0.01f);
    EXPECT_NEAR(Solve(1).PositionX(), start1 + (target1 - start1) * e, 1e-4f);
    // The row moves as one piece: the centres stay half of both widths apart, here (0.5 + 1.5) / 2
    // = 1, so no gap opens during the slide.
    EXPECT_NEAR(Solve(0).PositionX() - Solve(1).PositionX(), -(Solve(0).Width() + Solve(1).Width()) / 2,
                1e-4f);
    EXPECT_EQ(Solve(1).Position().z, 0.1f);

    // Together with the first 0.35 s this makes 0.75 s, just past the end of the slide.
    StepFor(0.4f);
    EXPECT_FALSE(track().cor_UpdateSegmentPositions.IsRunning());
    // So the handle being set does not mean that a slide is under way; ask IsRunning. The switch's
    // handle differs and is empty once the switch is done.
    EXPECT_TRUE(track().cor_UpdateSegmentPositions);  // the finished handle stays
    EXPECT_NEAR(Left(Solve(1)), track().list_OriginalSegmentsData[1].pointLeft, 1e-5f);
    EXPECT_NEAR(Right(Solve(0)), Left(Solve(1)), 1e-5f);
    EXPECT_NEAR(Left(Solve(2)), Right(Solve(1)), 1e-5f);
}

TEST_F(TrackLayoutTest, ACallWithinTheSlideRestartsItFromThePresentPositions) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    RecordSolve(1, 3.f);
    track().segmentCurrent = track().list_SolveSegments[1];
    // Puts the solve far from its goal, centre 0.5 + 1 / 2 = 1, so that the slide has a clear
    // distance to cover.
    Solve(1).MovePosition({5, 0, 0});
    track().UpdateSegmentPositions();
    StepFor(0.35f);
    const float midway = Solve(1).PositionX();
    // Called again: a new 0.7 s slide from where the row stands now, ending at the same place.
    track().UpdateSegmentPositions();
    EXPECT_NEAR(Solve(1).PositionX(), midway, 1e-5f);
    // 0.85 s have now passed since the first call, so a slide that had not been restarted would be
    // over. The second one has had only 0.5 of its 0.7 s.
    StepFor(0.5f);
    EXPECT_TRUE(track().cor_UpdateSegmentPositions.IsRunning());
    StepFor(0.25f);
    EXPECT_FALSE(track().cor_UpdateSegmentPositions.IsRunning());
    EXPECT_NEAR(Left(Solve(1)), 0.5f, 1e-5f);
}

TEST_F(TrackLayoutTest, ImmediateLayoutStopsTheSlideAndSnapsTheRow) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    RecordSolve(1, 3.f);
    // Solve 2 has not been recorded, yet as the current one it still anchors the row at its
    // slice's start, 1.5.
    track().segmentCurrent = track().list_SolveSegments[2];
    track().UpdateSegmentPositions();
    rt.Step(3);
    track().StopUpdateAndSetSegmentPositionsImmediate();
    EXPECT_FALSE(track().cor_UpdateSegmentPositions.IsRunning());
    EXPECT_NEAR(Left(Solve(2)), 1.5f, 1e-5f);
    EXPECT_NEAR(Right(Solve(1)), 1.5f, 1e-5f);
    EXPECT_NEAR(Right(Solve(0)), Left(Solve(1)), 1e-5f);
    const float x = Solve(2).PositionX();
    // Frames enough for the whole slide to have played; a stopped slide that still wrote positions
    // would move the strip, hence the exact comparison below.
    rt.Step(60);
    EXPECT_EQ(Solve(2).PositionX(), x);
}

TEST_F(TrackLayoutTest, ASingleSliceRowAndTheOriginalAsCurrentChainNothing) {
    MakeOriginal(1.5f, {0, 33075});
    ASSERT_EQ(track().list_SolveSegments.size(), 1u);
    // The original current: nothing to chain.
    const float x = Solve(0).PositionX();
    track().ConnectRemainingSegments();
    EXPECT_EQ(Solve(0).PositionX(), x);
    RecordSolve(0, 1.5f);
    track().ConnectRemainingSegments();
    track().UpdateSegmentPositions();
    StepFor(0.8f);
    EXPECT_NEAR(Left(Solve(0)), 0.f, 1e-5f);
}

TEST_F(TrackLayoutTest, SwitchBringsTheSolvesToTheFrontLightingOnlyTheCurrentOne) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    RecordSolve(1, 3.f);
    track().segmentCurrent = track().list_SolveSegments[1];
    Spectre::Segment& original = *track().segmentOriginal;

    // Already in front: nothing starts.
    track().SwitchSpectres(true);
    // The original starts out in front, and asking for the order already in place creates no task,
    // so the handle stays empty.
    EXPECT_FALSE(track().cor_SwitchSpectres);

    track().SwitchSpectres(false);
    // The flag changes with the call, not when the animation ends, so it tells the order being
    // moved to.
    EXPECT_FALSE(track().originalSpectreIsFirst);
    EXPECT_TRUE(track().cor_SwitchSpectres.IsRunning());
    // Before the middle the original still draws over the solves.
    rt.Step(2);
    // A higher queue draws later: 3002 puts the original over the solves at 3000 until the switch
    // changes it.
    EXPECT_EQ(original.materialMain->renderQueue, 3002);
    StepFor(0.25f);
    EXPECT_FALSE(track().cor_SwitchSpectres);
    // The layer in front rests at z -0.1 and the one behind at 0.1, so the two trade depths in a
    // switch.
    EXPECT_NEAR(original.Position().z, 0.1f, 1e-6f);
    EXPECT_NEAR(original.materialMain->GetFloat("_MainAlpha"), 0.2f, 1e-6f);
    EXPECT_NEAR(original.materialBack->GetFloat("_MainAlpha"), 0.f, 1e-6f);
    // Both of the original's materials now sit below the solves' 3000, with its back still one
    // under its main.
    EXPECT_EQ(original.materialMain->renderQueue, 2999);
    EXPECT_EQ(original.materialBack->renderQueue, 2998);
    for (int k = 0; k < 3; ++k) {
        const bool current = k == 1;
        EXPECT_NEAR(Solve(k).Position().z, -0.1f, 1e-6f) << k;
        // Being in front is not enough to be lit: solves 0 and 2 come forward too, but keep main
        // opacity 0.2 and a hidden back.
        EXPECT_NEAR(Solve(k).materialMain->GetFloat("_MainAlpha"), current ? 1.f : 0.2f, 1e-6f) << k;
        EXPECT_NEAR(Solve(k).materialBack->GetFloat("_MainAlpha"), current ? 1.f : 0.f, 1e-6f) << k;
        EXPECT_EQ(Solve(k).materialMain->renderQueue, 3000) << k;
    }

    // And back: the original in front, every solve dimmed.
    track().SwitchSpectres(true);
    StepFor(0.25f);
    EXPECT_NEAR(original.Position().z, -0.1f, 1e-6f);
    EXPECT_NEAR(original.materialMain->GetFloat("_MainAlpha"), 1.f, 1e-6f);
    EXPECT_NEAR(original.materialBack->GetFloat("_MainAlpha"), 1.f, 1e-6f);
    EXPECT_EQ(original.materialMain->renderQueue, 3002);
    EXPECT_EQ(original.materialBack->renderQueue, 3001);
    EXPECT_NEAR(Solve(1).materialMain->GetFloat("_MainAlpha"), 0.2f, 1e-6f);
    EXPECT_NEAR(Solve(1).materialBack->GetFloat("_MainAlpha"), 0.f, 1e-6f);
    EXPECT_NEAR(Solve(1).Position().z, 0.1f, 1e-6f);
}

TEST_F(TrackLayoutTest, ASwitchReversedMidwayStartsFromThePresentDepthButTheFixedOriginalOpacities) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    track().segmentCurrent = track().list_SolveSegments[0];
    Spectre::Segment& original = *track().segmentOriginal;
    // The depths are set by hand to the resting state with the original in front, so the switch
    // has the full way from -0.1 to 0.1 to go.
    original.MovePosition({original.PositionX(), 0, -0.1f});
    Solve(0).MovePosition({Solve(0).PositionX(), 0, 0.1f});
    track().SwitchSpectres(false);
    StepFor(0.1f);
    const float zMid = original.Position().z;
    const float solveMain = Solve(0).materialMain->GetFloat("_MainAlpha");
    // Strictly between both ends, which proves that the reversal below really happens in
    // mid-switch.
    EXPECT_GT(zMid, -0.1f);
    EXPECT_LT(zMid, 0.1f);
    track().SwitchSpectres(true);
    // The first step of the new switch: depth from where it is, the original's opacity from 0.2.
    EXPECT_NEAR(original.Position().z, zMid, 1e-6f);
    // Checked without a frame in between, so the new switch applies its starting values within the
    // call itself. The original's opacity jumps to 0.2 here, while the solve's carries on from its
    // present value.
    EXPECT_NEAR(original.materialMain->GetFloat("_MainAlpha"), 0.2f, 1e-6f);
    EXPECT_NEAR(original.materialBack->GetFloat("_MainAlpha"), 0.f, 1e-6f);
    EXPECT_NEAR(Solve(0).materialMain->GetFloat("_MainAlpha"), solveMain, 1e-6f);
    StepFor(0.25f);
    EXPECT_NEAR(original.Position().z, -0.1f, 1e-6f);
    EXPECT_NEAR(Solve(0).Position().z, 0.1f, 1e-6f);
    // Nothing is left running, so the first switch was stopped rather than left to compete with
    // the second.
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);
}

TEST_F(TrackLayoutTest, ResetDestroysEveryStripAndHidesTheMarkerAndMayRunTwice) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    auto final = std::make_shared<Spectre::Segment>(false);
    final->isFinalSolve = true;
    // The final solve is held here and not in list_SolveSegments, so clearing the list's strips
    // alone would leave its objects in the scene.
    track().segmentSolve = final;
    view.checkFinish->Show(0);
    rt.Step(3);
    track().Reset();
    rt.Step();
    // The segments themselves outlive Reset; only their scene objects go, and the handles then
    // test false. That is why Solve(k) can still be used below.
    EXPECT_FALSE(track().segmentOriginal->goMain);
    EXPECT_FALSE(track().segmentOriginal->goBack);
    EXPECT_FALSE(final->goMain);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Solve(k).goMain);
    EXPECT_FALSE(view.checkFinish->gameObject()->activeSelf());
    EXPECT_EQ(rt.scene().Find("SpectreOriginal", true), nullptr);
    EXPECT_EQ(rt.scene().Find("Glow", true), nullptr);
    LogCapture log;
    // The second call meets segments whose objects are already gone and must pass over them
    // without logging an error.
    track().Reset();
    rt.Step();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The list stays until the next round replaces it.
    EXPECT_EQ(track().list_SolveSegments.size(), 3u);
}

TEST_F(TrackLayoutTest, MicLevelIsTheLastSixtiethOfASecondBeforeTheWritePosition) {
    EXPECT_EQ(track().GetMicLevel(), 0.f);  // no capture yet
    std::vector<float> buffer(22050 * 60, 0.f);
    // 22050 / 60 is 367.5, cut to 367 samples, so at position 1000 the window is 633 to 999. The
    // signs alternate so that a plain mean would come out near 0; the level of 0.5 shows that
    // magnitudes are averaged.
    for (int i = 1000 - 367; i < 1000; ++i) buffer[size_t(i)] = (i % 2) ? 0.5f : -0.5f;
    // If the window were one sample longer, the level would be (367 * 0.5 + 1) / 368, about 0.501,
    // and the comparison would fail.
    buffer[1000 - 368] = 1.f;  // just outside the window
    rec->capture = AudioClip::FromSamples("Mic", std::span<const float>(buffer), 22050);
    const struct {
        int position;
        float level;
    } cases[] = {
        {1000, 0.5f},
        {367, 0.f},  // the window would start at sample 0: mean of samples 0..366
        {366, 0.f},  // it would cross the wrap point
        {0, 0.f},
    };
    for (const auto& c : cases) {
        rec->micPosition = c.position;
        EXPECT_FLOAT_EQ(track().GetMicLevel(), c.level) << c.position;
    }
    // Right after the wrap, with sound before the buffer's end, still 0.
    std::fill(buffer.end() - 400, buffer.end(), 1.f);
    rec->capture = AudioClip::FromSamples("Mic", std::span<const float>(buffer), 22050);
    // The window would reach back to 100 - 367 = -267. Reading round the end of the buffer would
    // find 267 loud samples and give about 0.73, so 0 shows that the level is not taken across the
    // wrap.
    rec->micPosition = 100;
    EXPECT_EQ(track().GetMicLevel(), 0.f);
}

TEST_F(TrackLayoutTest, AnimationsEndExactlyAtTheirGoalWhenASlowFrameOvershootsTheirDuration) {
    MakeOriginal(6.f, {0, 33075, 99225, 132300});
    RecordSolve(0, 1.5f);
    RecordSolve(1, 3.f);
    Spectre::Segment& original = *track().segmentOriginal;
    CameraController& cam = *view.cameraController;
    // Frames of these lengths put the last step of each animation well past its end (t of 1.2 to 1.8).
    for (float frame : {0.24f, 0.3f, 0.45f}) {
        rt.SetFrameSeconds(frame);
        track().segmentCurrent = track().list_SolveSegments[1];
        // Shifts the solve off its goal in each round, as the round before left it there, and
        // keeps the depth that the switch owns.
        Solve(1).MovePosition({Solve(1).PositionX() + 2.f, 0, Solve(1).Position().z});
        track().UpdateSegmentPositions();
        // Asks for the opposite of the present order, since asking for the same one would start
        // nothing. The three rounds therefore end with the solves, the original and the solves in
        // front.
        track().SwitchSpectres(!track().originalSpectreIsFirst);
        // The goal differs from round to round, 3.24, 3.3 and 3.45, so the camera always has some
        // way to go.
        cam.MoveToPoint(3.f + frame);
        // Even at 0.24 s a frame this covers 1.44 s, about twice the 0.7 s slide. An animation
        // that did not hold its last step to the goal would miss the tight tolerances below.
        rt.Step(6);
        const bool front = track().originalSpectreIsFirst;
        EXPECT_NEAR(Left(Solve(1)), 0.5f, 1e-5f) << frame;
        EXPECT_NEAR(original.Position().z, front ? -0.1f : 0.1f, 1e-6f) << frame;
        EXPECT_NEAR(original.materialBack->GetFloat("_MainAlpha"), front ? 1.f : 0.f, 1e-6f) << frame;
        EXPECT_NEAR(Solve(1).materialMain->GetFloat("_MainAlpha"), front ? 0.2f : 1.f, 1e-6f) << frame;
        EXPECT_NEAR(view.cameraTarget->transform()->position().x, 3.f + frame, 1e-5f) << frame;
        EXPECT_NEAR(view.cameraTarget->transform()->position().z, 0.f, 1e-6f) << frame;
    }
}

TEST_F(TrackLayoutTest, ALongRoundsStripsEndBeforeTheFinishMarkerWhereverThePieceIs) {
    // A 60-s original in 40 pieces of 1.5 s, each imitated in 2 s: the row, chained edge to edge, is a
    // third longer than the original.
    std::vector<int> cuts;
    for (int k = 0; k <= 40; ++k) cuts.push_back(k * 33075);
    MakeOriginal(60.f, cuts);
    for (int k = 0; k < 40; ++k) RecordSolve(k, 2.f);
    view.checkFinish->Show(0);
    rt.Step(3);
    const float ringLeft = [&] {
        const Transform& ring = *view.checkFinish->transform();
        return ring.position().x - ring.localScale.x / 2.f;
    }();
    EXPECT_GT(ringLeft, Right(*track().segmentOriginal));
    // The row laid out from the first, a middle and the last piece (as ◀ / ▶ and the layout leave it).
    for (int current : {0, 20, 39}) {
        SCOPED_TRACE(current);
        track().segmentCurrent = track().list_SolveSegments[size_t(current)];
        track().UpdateSegmentPositions();
        StepFor(0.8f);
        const Transform& ring = *view.checkFinish->transform();
        const float left = ring.position().x - ring.localScale.x / 2.f;
        for (int k = 0; k < 40; ++k) EXPECT_LT(Right(Solve(k)), left) << "piece " << k;
        EXPECT_LT(Right(*track().segmentOriginal), left);
    }
}
