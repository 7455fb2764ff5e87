#include "util/Settings.h"

#include "platform/Scene.h"

namespace {
// Scene after scene (tests) starts from the record's initial values. Registered here, beside the fields,
// so every program that uses Settings links the reset too.
const bool kStaticsReset = Scene::AddStaticReset([] { Settings::ResetToInitialValues(); });
}  // namespace

std::vector<std::string> Settings::GetMicDevices() {
    if (!micDeviceSource) return {};
    return micDeviceSource();
}

void Settings::ResetToInitialValues() {
    micDevice = 0;
    sampleRate = 22050;
    clipLength = 30;
    segmentLength = 1.5f;
    shortClipSearchRange = 1;
    thresholdFactor = 1;
    normalizeVolume = true;
    recordClick = false;
    showTips = false;
    sounds = true;
    guideSeen = false;
}

void Settings::SetStartupValues() {
    micDevice = 0;
    sampleRate = 22050;
    clipLength = 60;
    segmentLength = 1.5f;
    shortClipSearchRange = 1;
    thresholdFactor = 2;
    normalizeVolume = false;
    recordClick = true;
    showTips = true;
    sounds = true;
}
