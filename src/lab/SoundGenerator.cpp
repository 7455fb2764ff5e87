/*
 * Computes a sine as plain float samples and, at scene start, wraps one second of it in a clip for
 * the audio player on the same object.
 */
#include "lab/SoundGenerator.h"

#include <cmath>
#include <numbers>

#include "platform/AudioSource.h"
#include "platform/Log.h"

std::vector<float> SoundGenerator::Tone(float frequency, int length, int rate) {
    // A negative length counts as zero and gives an empty tone; converted directly, it would
    // become a huge size.
    std::vector<float> out(size_t(std::max(length, 0)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(std::sin(double(i) / double(rate) * 2.0 * std::numbers::pi * double(frequency)));
    return out;
}

void SoundGenerator::Start() {
    frec = 1000;
    auto clip = AudioClip::Create("GeneratedSound", 22050, 1, 22050, false);
    clip->SetData(Tone(frec, 22050, 22050), 0);
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) {
        Log::Warning("SoundGenerator: no audio player on \"" + gameObject()->name + "\"");
        return;
    }
    source->SetClip(clip);
    source->spatialBlend = 0;
    source->Play();
}
