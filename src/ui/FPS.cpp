/*
 * Counts frames and, once more than updateInterval of real time has passed, divides by the time
 * actually elapsed: 31 frames in 0.52 s show 59.62.
 */
#include "ui/FPS.h"

#include <cstdio>

#include "platform/ui/Text.h"

void FPS::Start() {
    lastInterval = Time::realtimeSinceStartup();
    frames = 0;
    text = gameObject()->GetComponent<Text>();
}

void FPS::Update() {
    ++frames;
    float now = Time::realtimeSinceStartup();
    if (now > lastInterval + updateInterval) {
        fps = float(frames) / (now - lastInterval);
        frames = 0;
        lastInterval = now;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "Fps: %.2f", double(fps));
    if (text) text->text = buf;
}
