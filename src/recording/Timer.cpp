#include "recording/Timer.h"

#include <charconv>

#include "platform/ui/Text.h"
#include "recording/Recorder.h"

namespace {
const bool kStaticsReset = Scene::AddStaticReset([] { Timer::main = nullptr; });
}  // namespace

void Timer::Awake() {
    if (!main) main = this;
    txt = gameObject()->GetComponent<Text>();
    if (txt) txt->text.clear();
}

void Timer::OnDestroy() {
    if (main == this) main = nullptr;
}

std::string Timer::Format(float seconds, int stepNum) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 2);
    // A number too long for the 32 characters makes to_chars report an error, and the text falls
    // back to 0.00.
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0.00");
    s += stepNum == 0 ? " / 60.00" : " / 10.00";
    return s;
}

void Timer::StartTimer() {
    timer = scene().clock.time;
    startFlag = true;
    currentTime = 0;
}

void Timer::StopTimer() {
    startFlag = false;
    if (txt) txt->text.clear();
}

void Timer::Update() {
    if (!startFlag) return;
    currentTime = float(scene().clock.time - timer);
    if (txt) txt->text = Format(currentTime, Recorder::main ? Recorder::main->round().step : 0);
}
