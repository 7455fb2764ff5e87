#include "scene/GameController.h"

#include "platform/Log.h"
#include "platform/Permissions.h"
#include "recording/Recorder.h"
#include "ui/UI_LabelEasing.h"

namespace {
const bool kStaticsReset = Scene::AddStaticReset([] { GameController::main = nullptr; });
}  // namespace

void GameController::Awake() {
    if (!main) main = this;
}

void GameController::OnDestroy() {
    if (main == this) main = nullptr;
}

void GameController::Update() {
    Recorder* recorder = Recorder::main;
    if (!recorder) return;
    if (recorder->stepNum == 4 && label_ResultTip && !label_ResultTip->isHided) label_ResultTip->Hide();
    if (noMicShown_) return;
    // Without the permission the recorder shows its own panel.
    if (!Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone)) return;
    // The capture-start task has ended without a first sample (or never ran for want of a device).
    if (!recorder->isMicrophoneInitialized && !recorder->cor_InitMicrophone.IsRunning() &&
        Time::frameCount() > 2) {
        noMicShown_ = true;
        Log::Warning("No microphone: the no-microphone panel is shown");
        if (label_NoMicrophone) label_NoMicrophone->Show();
    }
}
