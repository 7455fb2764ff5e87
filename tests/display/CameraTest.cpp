// The camera rig: the sway, the moves along the track, and following the recording and playback heads.
#include <cmath>

#include "DisplayFixture.h"
#include "platform/AudioSource.h"
#include "platform/Noise.h"
#include "util/Ease.h"
#include "util/Sys.h"

namespace {

// Shortcuts to the camera rig of the view that DisplayTest builds. Most expected positions are
// worked out from the clock after the last frame, not from the time asked for, since StepFor stops
// at the first frame that reaches it.
class CameraTest : public DisplayTest {
  protected:
    CameraController& cam() { return *view.cameraController; }
    glm::vec3 Target() { return view.cameraTarget->transform()->position(); }
    void PlaceTarget(glm::vec3 p) { view.cameraTarget->transform()->SetPosition(p); }
    // A strip of `seconds` made current.
    void CurrentStrip(float seconds) {
        // Width follows duration at 20 units for 60 s, so 3 s give 1 unit. As an original, the
        // strip is also placed with its left edge at 0, and the finish marker is moved past its
        // end.
        auto s = std::make_shared<Spectre::Segment>(true);
        s->Recalculate(Constant(seconds, 0.1f));
        track().segmentCurrent = s;
    }
};

}  // namespace

TEST_F(CameraTest, TheSwayTurnsTheTargetAndHoldsTheCameraBackFromIt) {
    cam().camZOffset = -0.3f;
    view.cameraController->transform()->localPosition.x = 0.25f;
    for (int i = 0; i < 5; ++i) {
        StepFor(7.3f);
        const float a = Now() * 0.1f;
        const glm::vec3 want = glm::normalize(
            glm::vec3((PerlinNoise(a, 0) - 0.5f) * 0.6f, (PerlinNoise(0, a) - 0.5f) * 0.3f, 1.f));
        const glm::vec3 forward = view.cameraTarget->transform()->forward();
        EXPECT_NEAR(glm::dot(forward, want), 1.f, 1e-5f);
        const glm::vec3 local = view.cameraController->transform()->localPosition;
        EXPECT_EQ(local.x, 0.25f);
        // The depth is the offset, less 0.9, less up to 0.2 of noise: with the offset at -0.3 and
        // noise of 0.5 it is -1.3. The 0.02 in the bounds lets the noise stray a tenth outside 0
        // to 1.
        EXPECT_NEAR(local.z, -0.3f + PerlinNoise(0.7f * a, 0.71f * a) * -0.2f - 0.9f, 1e-5f);
        EXPECT_LE(local.z, -0.3f - 0.9f + 0.02f);
        EXPECT_GE(local.z, -0.3f - 1.1f - 0.02f);
    }
}

TEST_F(CameraTest, AMoveGlidesAlongACurveThatDipsTowardsTheViewerForOneSecond) {
    PlaceTarget({0, 0, 0});
    cam().camZOffset = -0.4f;
    const float t0 = Now();
    cam().MoveToPoint(4.f);
    ASSERT_TRUE(cam().cor_MoveTo.IsRunning());
    StepFor(0.5f);
    const float e = Ease::InOutQuad(Now() - t0);
    // The curve passes through its middle point at half progress, so the depth there is the full
    // -0.05. The camera's offset shrinks to 0 with the same eased progress: -0.4 has become -0.2
    // halfway.
    const glm::vec3 want = Sys::Wave3DLerp({0, 0, 0}, {2, 0, -0.05f}, {4, 0, 0}, e);
    EXPECT_NEAR(Target().x, want.x, 1e-4f);
    EXPECT_NEAR(Target().z, want.z, 1e-4f);
    EXPECT_NEAR(Target().z, -0.05f, 0.005f);
    EXPECT_NEAR(cam().camZOffset, -0.4f * (1.f - e), 1e-5f);
    // This makes 1.05 s in all, just past the end. A finished move empties its handle and lands
    // exactly on the goal, hence the exact comparisons.
    StepFor(0.55f);
    EXPECT_FALSE(cam().cor_MoveTo);
    EXPECT_EQ(Target(), glm::vec3(4, 0, 0));
    EXPECT_EQ(cam().camZOffset, 0.f);

    // Already there: still a whole second, with the dip.
    cam().MoveToPoint(4.f);
    StepFor(0.5f);
    EXPECT_LT(Target().z, -0.04f);
    EXPECT_TRUE(cam().cor_MoveTo);
    StepFor(0.55f);
    EXPECT_FALSE(cam().cor_MoveTo);
    EXPECT_EQ(Target(), glm::vec3(4, 0, 0));
}

TEST_F(CameraTest, AMoveThatReplacesARunningOneStartsAtSpeed) {
    PlaceTarget({0, 0, 0});
    cam().MoveToPoint(4.f);
    StepFor(0.3f);
    const glm::vec3 from = Target();
    const float t0 = Now();
    cam().MoveToPoint(-2.f);
    StepFor(0.2f);
    const float t = Now() - t0;
    // A replacing move starts from where the target is, depth included, and only eases out: after
    // 0.2 s it has covered 1 - 0.8 * 0.8 = 0.36 of the way, where a move from rest would have
    // covered 2 * 0.2 * 0.2 = 0.08.
    const glm::vec3 want =
        Sys::Wave3DLerp(from, {(from.x - 2.f) / 2, 0, -0.05f}, {-2, 0, 0}, Ease::OutQuad(t));
    EXPECT_NEAR(Target().x, want.x, 1e-4f);
    EXPECT_NEAR(Target().z, want.z, 1e-4f);
}

TEST_F(CameraTest, AFollowStopsTheMoveButLeavesItsHandleSoTheNextMoveStartsAtSpeed) {
    CurrentStrip(6.f);
    PlaceTarget({0, 0, 0});
    cam().MoveToPoint(4.f);
    StepFor(0.2f);
    // The follow ends once this flag is false, so it has to be set first.
    rec->recFlag = true;
    cam().FollowTrack(true);
    EXPECT_TRUE(cam().cor_MoveTo);
    EXPECT_FALSE(cam().cor_MoveTo.IsRunning());
    rec->recFlag = false;
    StepFor(2.f);
    // Still set: a recorder waiting for an empty handle waits until the next move completes.
    EXPECT_TRUE(cam().cor_MoveTo);
    EXPECT_FALSE(cam().cor_FollowTrack);
    const glm::vec3 from = Target();
    const float t0 = Now();
    cam().MoveToPoint(1.f);
    StepFor(0.25f);
    // Nothing was moving before this move, yet its easing is that of a replacing one: the choice
    // hangs on the handle being set, not on a task running.
    const glm::vec3 want =
        Sys::Wave3DLerp(from, {(from.x + 1.f) / 2, 0, -0.05f}, {1, 0, 0}, Ease::OutQuad(Now() - t0));
    EXPECT_NEAR(Target().x, want.x, 1e-4f);
    StepFor(0.8f);
    EXPECT_FALSE(cam().cor_MoveTo);
}

TEST_F(CameraTest, MovesToASliceAndToTheFinishMarker) {
    // A move to a slice goes to the third value, its middle: 2 for the slice from 1 to 3.
    track().list_OriginalSegmentsData = {{0.f, 1.f, 0.5f}, {1.f, 3.f, 2.f}};
    view.checkFinish->transform()->SetPosition({7.5f, 0, 0});
    cam().MoveToSegmentID(1);
    StepFor(1.05f);
    EXPECT_NEAR(Target().x, 2.f, 1e-5f);
    cam().MoveToCheckFinish();
    StepFor(1.05f);
    EXPECT_NEAR(Target().x, 7.5f, 1e-5f);
    // A slice that does not exist moves nothing.
    cam().MoveToSegmentID(5);
    EXPECT_FALSE(cam().cor_MoveTo);
}

TEST_F(CameraTest, FollowingTheOriginalKeepsTheTargetOnTheRecordingHead) {
    CurrentStrip(60.f);  // the live strip: 20 units for the capture length
    PlaceTarget({0, 0, 0});
    rec->recFlag = true;
    const float t0 = Now();
    cam().FollowTrack(true);
    for (int i = 0; i < 4; ++i) {
        StepFor(2.5f);
        // The follow reads the recorder's time during a frame, so one more frame has to run before
        // the position matches it. At 2.5 s the head is at 20 * 2.5 / 60 = 0.83.
        rec->currentTime = Now() - t0;
        rt.Step();
        const float time = Now(), elapsed = time - t0;
        const float sway = std::clamp(elapsed, 0.f, 1.f);
        const float head = 20.f * (rec->currentTime / 60.f);
        EXPECT_NEAR(Target().x, head + (PerlinNoise(time * 0.1f, 0) - 0.5f) * sway, 1e-4f);
        EXPECT_NEAR(cam().camZOffset, PerlinNoise(0, time * 0.05f) * -0.5f * sway, 1e-5f);
        EXPECT_GE(cam().camZOffset, -0.5f);
        EXPECT_LE(cam().camZOffset, 0.f);
    }
    rec->recFlag = false;
    rt.Step();
    EXPECT_FALSE(cam().cor_FollowTrack);
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);
}

TEST_F(CameraTest, FollowingASolveHoldsStillForASliceLengthThenEasesIn) {
    CurrentStrip(3.f);
    PlaceTarget({5, 0, 0});
    rec->recFlag = true;
    const float t0 = Now();
    cam().FollowTrack(false);
    // Still inside the 1.5 s of stillness, even with the extra frame below.
    StepFor(1.4f);
    rec->currentTime = Now() - t0;
    rt.Step();
    EXPECT_EQ(Target().x, 5.f);
    EXPECT_EQ(cam().camZOffset, 0.f);
    StepFor(3.f);
    rec->currentTime = Now() - t0;
    rt.Step();
    // The ease begins after the slice length and takes 1 / 0.3 = 3.3 s. It scales both the drift
    // and the way along the strip, which is counted from where the target stood, x = 5.
    const float c = Ease::InOutSine(std::clamp((Now() - t0 - 1.5f) * 0.3f, 0.f, 1.f));
    ASSERT_GT(c, 0.3f);
    const float frac = std::clamp(rec->currentTime / 60.f * c, 0.f, 1.f);
    EXPECT_NEAR(Target().x, 5.f + 1.f * frac + (PerlinNoise(Now() * 0.1f, 0) - 0.5f) * c, 1e-4f);
    cam().StopFollow();
    EXPECT_FALSE(cam().cor_FollowTrack);
    const float x = Target().x;
    rt.Step(10);
    EXPECT_EQ(Target().x, x);
}

TEST_F(CameraTest, FollowingPlaybackClosesInOnThePlayheadFromZero) {
    CurrentStrip(12.f);  // 4 units
    PlaceTarget({3, 0, 0});
    auto* player = rt.scene().CreateObject("Player")->AddComponent<AudioSource>();
    player->SetClip(AudioClip::Create("Final", 22050 * 12, 1, 22050));
    rec->player = player;
    rec->isPlayState = true;
    cam().MoveToPoint(0.f);
    cam().FollowPlayingTrack();
    EXPECT_FALSE(cam().cor_MoveTo.IsRunning());
    // The player stands at 6 s (half the clip): the goal is half the strip's width plus the drift.
    player->SetTime(6.f);
    for (int i = 0; i < 3; ++i) {
        const float before = Target().x;
        rt.Step();
        const float p = player->time();
        // Each frame covers the share c of the way left, and c depends on the player's own time,
        // not on how long the follow has run. At 6 s, 6 * 0.3 is clamped to 1, so the target
        // reaches the goal within the frame.
        const float c = Ease::InOutSine(std::clamp(p * 0.3f, 0.f, 1.f));
        const float goal = 0.5f * 4.f + (PerlinNoise(Now() * 0.1f, 0) - 0.5f);
        EXPECT_NEAR(Target().x, before + (goal - before) * c, 1e-4f);
        EXPECT_NEAR(cam().camZOffset, c * PerlinNoise(0, Now() * 0.05f) * -0.5f, 1e-5f);
    }
    // Playback over: the follow ends by itself.
    rec->isPlayState = false;
    rt.Step();
    EXPECT_FALSE(cam().cor_FollowTrack);
}
