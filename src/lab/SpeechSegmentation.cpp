/*
 * Cuts the clip into overlapping frames, sums the squares in each, and joins neighbouring loud
 * frames into sample ranges. The limit comes from the clip's own mean, so a first pass has to
 * measure every frame before a second one can classify them. Start only fetches the clip and logs
 * the ranges.
 */
#include "lab/SpeechSegmentation.h"

#include <string>

#include "platform/AudioSource.h"
#include "platform/Log.h"

std::vector<std::pair<int, int>> SpeechSegmentation::EnergyThresholdSegmentation(std::span<const float> audio,
                                                                                 float windowSize,
                                                                                 float stepSize,
                                                                                 float energyThreshold) {
    std::vector<std::pair<int, int>> segments;
    const int n = int(audio.size());
    // With the defaults, 22050 samples give a window of 551, a step of 220 and (22050 - 551) / 220
    // + 1 = 98 frames.
    const int win = int(float(n) * windowSize);
    const int step = int(float(n) * stepSize);
    // Step 0 would make every frame start at 0; a window longer than the clip leaves no whole frame.
    if (step <= 0 || win <= 0 || win > n) return segments;
    const int frames = (n - win) / step + 1;
    std::vector<double> energy(size_t(frames), 0.0);
    double mean = 0;
    for (int i = 0; i < frames; ++i) {
        double e = 0;
        const float* x = audio.data() + size_t(i) * size_t(step);
        for (int j = 0; j < win; ++j) e += double(x[j]) * double(x[j]);
        energy[size_t(i)] = e;
        mean += e;
    }
    mean /= double(frames);
    // The comparison with this limit is strict, so a silent clip (0 > 0) has no segments.
    const double limit = mean * double(energyThreshold);
    bool inSpeech = false;
    int start = 0;
    for (int i = 0; i < frames; ++i) {
        if (!inSpeech && energy[size_t(i)] > limit) {
            inSpeech = true;
            start = i * step;
        } else if (inSpeech && energy[size_t(i)] <= limit) {
            // The range includes the whole first quiet frame, so it can overlap the next one: 20 *
            // 220 + 551 = 4951, while frame 21 starts at 4620.
            segments.emplace_back(start, i * step + win);
            inSpeech = false;
        }
    }
    if (inSpeech) segments.emplace_back(start, n);
    return segments;
}

void SpeechSegmentation::Start() {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source || !source->clip()) {
        Log::Warning("SpeechSegmentation: no audio player with a clip on \"" + gameObject()->name + "\"");
        return;
    }
    const std::vector<float> all = source->clip()->GetAll();
    for (const auto& [start, end] : EnergyThresholdSegmentation(all))
        Log::Info("Speech segment: (" + std::to_string(start) + ", " + std::to_string(end) + ")");
}
