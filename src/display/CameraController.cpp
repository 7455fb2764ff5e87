#include "display/CameraController.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { CameraController::main = nullptr; });
}

void CameraController::Awake() {
    if (!main) main = this;
}
void CameraController::OnDestroy() {
    if (main == this) main = nullptr;
}
void CameraController::Update() {}
void CameraController::MoveToPoint(float) {}
void CameraController::MoveToSegmentID(int) {}
void CameraController::MoveToCheckFinish() {}
void CameraController::FollowTrack(bool) {}
void CameraController::FollowPlayingTrack() {}
void CameraController::StopFollow() {}
