// The spectral voice-activity workbench: takes the clip of the audio player on its object, band-limits
// (high-pass 1000 Hz then low-pass 300 Hz, as the detection copy of the round) and peak-normalises it,
// takes a 2048-point spectrum of every block of 1024 samples (zero-padded), shows the per-block spectral
// energy as a row of pixels on `mat_Spectre`, computes five activity measures per window of
// params.samplesWindowSize samples and a silence threshold, marks the pauses audibly by overwriting them
// with a 0.2-amplitude tone, and draws the measures as debug lines every frame (DebugDraw: shown only
// where the renderer shows debug lines, the laboratory program and development builds).
//
// Analyze() is the whole start-up work on a buffer, without a scene, for the laboratory program and tests.
// Main thread.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dsp/ProcessingParams.h"
#include "lab/OtsuThreshold.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"

class AudioSource;

class VAD : public Component {
  public:
    static constexpr int kBlock = 1024;

    struct Analysis {
        std::vector<float> samples;  // filtered, normalised, pauses marked
        std::vector<std::vector<float>> spectres;
        std::array<std::vector<float>, 5> segments;
        float threshold = 0;
        std::shared_ptr<Texture2D> tex_Spectre;
    };
    // Steps 2 to 8 of the start-up work on a copy of `samples`.
    static Analysis Analyze(std::span<const float> samples, const ProcessingParams& params);
    // Per window k of W samples: the five measures, each peak-normalised (see VAD.cpp for each).
    static std::array<std::vector<float>, 5> Measures(std::span<const float> samples, float threshold,
                                                      const ProcessingParams& params);
    // Overwrites every window whose value is below the silence threshold of `samples` with
    // 0.2 sin(0.285 j), j counted from the window's start.
    static void CleanPauses(std::vector<float>& samples, std::span<const float> segments,
                            const ProcessingParams& params);
    // The energy row: one pixel per spectrum, (0, e, e, 1) with e = the sum of its magnitudes clamped to
    // 0..1; RGBA8 without mips, point filtering, uploaded.
    static std::shared_ptr<Texture2D> EnergyRow(const std::vector<std::vector<float>>& spectres);

    // Scene values.
    bool enableOtsu = false;
    float factor = 1;         // vertical scale of the debug bars
    ProcessingParams params;  // the window of the measures (the game's start-up values)

    bool oldEnableOtsu = false;
    float oldFactor = 1;
    int wSize = 2205;
    Ref<AudioSource> aSrc;
    std::vector<float> samples;
    std::vector<std::vector<float>> spectre;  // kept for the scene; no operation uses it
    std::vector<float> segments0, segments1, segments2, segments3, segments4;
    float threshold = 0;
    std::vector<std::vector<float>> spectres;
    std::shared_ptr<Texture2D> tex_Spectre;
    std::shared_ptr<Material> mat_Spectre;
    std::unique_ptr<OtsuThreshold> otsuThreshold;

    // The energy row as <data folder>/<clip name>.png, and the clip as <data folder>/<clip name>.wav.
    void SaveTex();
    void SaveWav();
    // The folder SaveTex writes into (the game's data folder).
    static std::string PngFolder();

    void Start() override;
    void Update() override;
};
