#include "lab/HighPassListeningTest.h"

#include "dsp/HighPassFilter.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"

std::vector<float> HighPassListeningTest::HighPass500(std::span<const float> samples) {
    HighPassFilter filter(22050.f, 500.f, 0.707f);
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = filter.Filter(samples[i]);
    return out;
}

void HighPassListeningTest::Start() {
    if (!aSrc || !aSrc->clip()) {
        Log::Warning("HighPassListeningTest: no audio player with a clip");
        return;
    }
    const auto& clip = aSrc->clip();
    clip->SetData(HighPass500(clip->GetAll()), 0);
    aSrc->Play();
}
