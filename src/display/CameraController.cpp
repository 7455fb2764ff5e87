#include "display/CameraController.h"

#include <algorithm>
#include <cmath>

#include "display/CheckFinish.h"
#include "display/Spectre.h"
#include "platform/AudioSource.h"
#include "platform/Noise.h"
#include "util/Ease.h"
#include "util/Settings.h"
#include "util/Sys.h"

namespace {

// The static pointer outlives a scene, so initialising g_reset registers a function that empties
// it.
const bool g_reset = Scene::AddStaticReset([] { CameraController::main = nullptr; });

float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Width of the segment the recorder works on (0 without one).
float CurrentWidth() {
    Spectre* view = Spectre::main;
    return view && view->segmentCurrent ? view->segmentCurrent->Width() : 0.f;
}

const RecordingFeed* Feed() {
    return Spectre::main ? &Spectre::main->recordingFeed : nullptr;
}

}  // namespace

void CameraController::Awake() {
    if (!main) main = this;
}

void CameraController::OnDestroy() {
    if (main == this) main = nullptr;
}

void CameraController::Update() {
    const float a = Time::time() * 0.1f;
    if (GameObject* target = cameraTarget.get()) {
        // With noise in 0..1 the offsets reach 0.3 sideways and 0.15 up or down against a depth of
        // 1, about 17 and 8.5 degrees at most. The constant 1 also keeps normalize from getting a
        // zero vector.
        const glm::vec3 direction((PerlinNoise(a, 0.f) - 0.5f) * 0.6f, (PerlinNoise(0.f, a) - 0.5f) * 0.3f,
                                  1.f);
        target->transform()->localRotation = Transform::LookRotation(glm::normalize(direction));
    }
    glm::vec3& p = transform()->localPosition;
    p.z = camZOffset + PerlinNoise(0.7f * a, 0.71f * a) * -0.2f - 0.9f;
}

// fromRest is read before the new handle is stored, as it tells whether a move was under way: an
// interrupted glide goes on with OutQuad, which starts at speed, instead of easing in again.
void CameraController::MoveToPoint(float point) {
    const bool fromRest = !cor_MoveTo;
    if (cor_MoveTo) StopTask(cor_MoveTo);
    cor_MoveTo = StartTask(MoveTo(point, fromRest));
    // A task that ended in its first step has emptied the old handle, not this one.
    if (!cor_MoveTo.IsRunning()) cor_MoveTo.Reset();
}

void CameraController::MoveToSegmentID(int segmentID) {
    Spectre* view = Spectre::main;
    if (!view || segmentID < 0 || segmentID >= int(view->list_OriginalSegmentsData.size())) return;
    MoveToPoint(view->list_OriginalSegmentsData[size_t(segmentID)].pointCenter);
}

void CameraController::MoveToCheckFinish() {
    Spectre* view = Spectre::main;
    if (!view || !view->checkFinish) return;
    MoveToPoint(view->checkFinish->transform()->position().x);
}

Task CameraController::MoveTo(float point, bool fromRest) {
    GameObject* target = cameraTarget.get();
    if (!target) {
        cor_MoveTo.Reset();
        co_return;
    }
    constexpr float duration = 1.f;
    const float startTime = Time::time();
    const glm::vec3 src = target->transform()->position();
    const glm::vec3 dest(point, 0.f, 0.f);
    const glm::vec3 mid((src.x + point) / 2.f, 0.f, -0.05f);
    const float srcZ = camZOffset;
    for (;;) {
        const float t = (Time::time() - startTime) / duration;
        // Eased at t clamped to 0..1: past 1 the curves turn back (InOutQuad(1.5) is 0.5), and the last
        // step after a slow frame would leave the target short of its goal.
        const float tc = std::clamp(t, 0.f, 1.f);
        const float e = fromRest ? Ease::InOutQuad(tc) : Ease::OutQuad(tc);
        if (GameObject* live = cameraTarget.get())
            live->transform()->SetPosition(Sys::Wave3DLerp(src, mid, dest, e));
        camZOffset = srcZ + (0.f - srcZ) * Clamp01(e);
        if (t >= 1.f) break;
        // The view moves every step: the next frame draws without the renderer's change probe.
        scene().RequestRedraw();
        co_await NextFrame{};
    }
    cor_MoveTo.Reset();
}

void CameraController::FollowTrack(bool isOrig) {
    if (cor_FollowTrack) StopTask(cor_FollowTrack);
    if (cor_MoveTo) StopTask(cor_MoveTo);
    cor_FollowTrack = StartTask(FollowRecording(isOrig));
    if (!cor_FollowTrack.IsRunning()) cor_FollowTrack.Reset();
}

void CameraController::FollowPlayingTrack() {
    if (cor_FollowTrack) StopTask(cor_FollowTrack);
    if (cor_MoveTo) StopTask(cor_MoveTo);
    cor_FollowTrack = StartTask(FollowPlaying());
    if (!cor_FollowTrack.IsRunning()) cor_FollowTrack.Reset();
}

// Leaves the pivot and camZOffset where the task put them; the next move brings camZOffset back to
// 0.
void CameraController::StopFollow() {
    if (cor_FollowTrack) StopTask(cor_FollowTrack);
    cor_FollowTrack.Reset();
}

// The recording head: the original from the start, a solve after segmentLength seconds of standing still.
Task CameraController::FollowRecording(bool isOrig) {
    GameObject* target = cameraTarget.get();
    const float startPos = target ? target->transform()->position().x : 0.f;
    const float startTime = Time::time();
    for (;;) {
        const RecordingFeed* feed = Feed();
        if (!feed || !feed->RecFlag()) break;
        const float time = Time::time();
        const float elapsed = time - startTime;
        const float c = Ease::InOutSine(Clamp01((elapsed - Settings::segmentLength) * 0.3f));
        const float frac = Clamp01((feed->CurrentTime() / Settings::clipLength) * (isOrig ? 1.f : c));
        const float sway = isOrig ? Clamp01(elapsed) : c;
        if (GameObject* live = cameraTarget.get()) {
            glm::vec3 p = live->transform()->position();
            p.x = startPos + CurrentWidth() * frac + (PerlinNoise(time * 0.1f, 0.f) - 0.5f) * sway;
            live->transform()->SetPosition(p);
        }
        camZOffset = PerlinNoise(0.f, time * 0.05f) * -0.5f * sway;
        scene().RequestRedraw();
        co_await NextFrame{};
    }
    cor_FollowTrack.Reset();
}

// The playback head, measured from x = 0 where the final view starts both strips.
Task CameraController::FollowPlaying() {
    for (;;) {
        const RecordingFeed* feed = Feed();
        if (!feed || !feed->IsPlayState()) break;
        AudioSource* player = feed->Player();
        const float p = player ? player->time() : 0.f;
        const float L = player && player->clip() ? player->clip()->length() : 0.f;
        const float time = Time::time();
        const float c = Clamp01(Ease::InOutSine(Clamp01(p * 0.3f)));
        const float progress = L > 0.f ? Clamp01(p / L) : 0.f;
        const float goal = progress * CurrentWidth() + (PerlinNoise(time * 0.1f, 0.f) - 0.5f);
        if (GameObject* live = cameraTarget.get()) {
            glm::vec3 pos = live->transform()->position();
            pos.x = pos.x + (goal - pos.x) * c;
            live->transform()->SetPosition(pos);
        }
        camZOffset = c * PerlinNoise(0.f, time * 0.05f) * -0.5f;
        scene().RequestRedraw();
        co_await NextFrame{};
    }
    cor_FollowTrack.Reset();
}
