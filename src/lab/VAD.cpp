#include "lab/VAD.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dsp/RecorderSignal.h"
#include "lab/FFT.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "storage/SavWav.h"
#include "util/Sys.h"

namespace {

std::vector<float> Normalised(std::vector<float> v) {
    RecorderSignal::NormalizeVolumeInPlace(v);
    return v;
}

// A file name from a clip name: only its last path component, so a name cannot lead out of the folder.
std::string SafeName(const std::string& name) {
    // "a/b" gives "b"; "a/" has an empty last component and becomes "clip".
    std::string base = std::filesystem::path(name).filename().string();
    if (base.empty() || base == "." || base == "..") base = "clip";
    return base;
}

}  // namespace

std::array<std::vector<float>, 5> VAD::Measures(std::span<const float> x, float threshold,
                                                const ProcessingParams& params) {
    const int W = std::max(1, params.samplesWindowSize);
    const size_t n = x.size() / size_t(W);
    std::array<std::vector<float>, 5> m;
    Log::Info("minStep: " + std::to_string(threshold));
    // 0: the volume envelope of the round, with the silence threshold as the minimum step.
    m[0] = RecorderSignal::GetVolumeSegments(x.first(n * size_t(W)), threshold, params);
    for (int i = 1; i < 5; ++i) m[size_t(i)].assign(n, 0.f);
    float previousSign = 1;  // carried from window to window, +1 once for the whole buffer
    for (size_t k = 0; k < n; ++k) {
        const float* w = x.data() + k * size_t(W);
        float peak = 0, swing = 0, changes = 0, sum = 0;
        for (int j = 0; j < W; ++j) {
            const float a = std::fabs(w[j]);
            peak = std::max(peak, a);                                    // 1: the window's peak
            sum += a;                                                    // 4: its sum of magnitudes
            if (j < W - 1) swing += std::fabs(a - std::fabs(w[j + 1]));  // 2: total change of magnitude
            const float sign = w[j] >= 0 ? 1.f : -1.f;                   // 3: sign changes
            if (sign != previousSign) changes += 1;
            previousSign = sign;
        }
        m[1][k] = peak;
        m[2][k] = swing;
        m[3][k] = changes;
        m[4][k] = sum;
    }
    for (int i = 1; i < 5; ++i) m[size_t(i)] = Normalised(std::move(m[size_t(i)]));
    return m;
}

void VAD::CleanPauses(std::vector<float>& samples, std::span<const float> segments,
                      const ProcessingParams& params) {
    const int W = std::max(1, params.samplesWindowSize);
    const float t = RecorderSignal::GetVolumeThreshold(samples, params);
    for (size_t k = 0; k < segments.size(); ++k) {
        if (!(segments[k] < t)) continue;
        for (int j = 0; j < W && k * size_t(W) + size_t(j) < samples.size(); ++j)
            samples[k * size_t(W) + size_t(j)] = 0.2f * std::sin(0.285f * float(j));
    }
}

std::shared_ptr<Texture2D> VAD::EnergyRow(const std::vector<std::vector<float>>& spectres) {
    auto tex = Texture2D::Create(int(spectres.size()), 1, TextureFormat::RGBA8, false);
    for (size_t i = 0; i < spectres.size(); ++i) {
        float e = 0;
        // The sum is not divided by the number of bins: a block whose magnitudes add up to 1 or
        // more shows as full cyan.
        for (float v : spectres[i]) e += v;
        e = std::clamp(e, 0.f, 1.f);
        tex->SetPixel(int(i), 0, {0.f, e, e, 1.f});
    }
    tex->Apply();
    tex->filterMode = FilterMode::Point;
    return tex;
}

VAD::Analysis VAD::Analyze(std::span<const float> input, const ProcessingParams& params) {
    Analysis a;
    a.samples = RecorderSignal::SetFilter_LP_HP(input, 300.f, 1000.f);
    RecorderSignal::NormalizeVolumeInPlace(a.samples);

    const size_t blocks = a.samples.size() / kBlock;
    std::vector<Complex> buffer(2 * kBlock);
    a.spectres.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        for (int j = 0; j < kBlock; ++j) buffer[size_t(j)] = {a.samples[i * kBlock + size_t(j)], 0};
        std::fill(buffer.begin() + kBlock, buffer.end(), Complex{});
        std::vector<float> spectrum(kBlock);
        FFT::CalculateFFT(buffer, spectrum, false);
        a.spectres.push_back(std::move(spectrum));
    }
    a.tex_Spectre = EnergyRow(a.spectres);

    a.threshold = RecorderSignal::GetVolumeThreshold(a.samples, params);
    a.segments = Measures(a.samples, a.threshold, params);
    CleanPauses(a.samples, a.segments[0], params);
    return a;
}

void VAD::Start() {
    otsuThreshold = std::make_unique<OtsuThreshold>();
    aSrc = gameObject()->GetComponent<AudioSource>();
    if (!aSrc || !aSrc->clip()) {
        Log::Warning("VAD: no audio player with a clip on \"" + gameObject()->name + "\"");
        return;
    }
    const auto& clip = aSrc->clip();
    std::vector<float> all = clip->GetAll();
    // One value per sample frame: the first channel of each.
    const int channels = std::max(clip->channels(), 1);
    std::vector<float> mono(size_t(clip->samples()));
    for (size_t k = 0; k < mono.size(); ++k) mono[k] = all[k * size_t(channels)];

    Analysis a = Analyze(mono, params);
    samples = std::move(a.samples);
    spectres = std::move(a.spectres);
    tex_Spectre = a.tex_Spectre;
    threshold = a.threshold;
    segments0 = std::move(a.segments[0]);
    segments1 = std::move(a.segments[1]);
    segments2 = std::move(a.segments[2]);
    segments3 = std::move(a.segments[3]);
    segments4 = std::move(a.segments[4]);
    if (mat_Spectre) mat_Spectre->SetMainTexture(tex_Spectre);
    oldFactor = factor;
    if (channels == 1) clip->SetData(samples, 0);
}

void VAD::Update() {
    if (factor != oldFactor) oldFactor = factor;
    if (enableOtsu != oldEnableOtsu) oldEnableOtsu = enableOtsu;
    // This also keeps n - 1 in the cursor position below from wrapping round at zero.
    if (segments0.empty()) return;

    const Transform* t = transform();
    const glm::vec3 at = t->position(), scale = t->localScale;
    const float left = at.x - scale.x / 2;
    const float base = at.y + scale.y / 2 + 1;
    const glm::vec4 orange(1, 0.5f, 0, 1), yellow(1, 1, 0, 1), blue(0, 0.5f, 1, 1), green(0, 1, 0.3f, 1),
        magenta(1, 0, 0.6f, 1), white(1);
    const size_t n = segments0.size();
    // Windows are 0.1 apart and rows 1.1, so a full bar of height 1 never reaches the next row:
    // window 25 of row 2 starts at (left + 2.5, base + 2.2).
    auto row = [&](int r, const std::vector<float>& values, const glm::vec4& colour, bool binary) {
        const float y = base + 1.1f * float(r);
        for (size_t k = 0; k < n; ++k) {
            const float v = k < values.size() ? values[k] : 0.f;
            const float h = binary ? (v >= threshold ? 1.f : 0.f) : std::min(v * factor, 1.f);
            const float x = left + 0.1f * float(k);
            DebugDraw::Line({x, y, 0}, {x, y + h, 0}, colour);
        }
    };
    row(0, segments0, orange, false);
    // The envelope again as a yes/no decision: a bar stands where the window reached the
    // threshold, a gap where it was taken as a pause.
    row(1, segments0, orange, true);
    row(2, segments1, yellow, false);
    row(3, segments2, blue, false);
    row(4, segments3, green, false);
    row(5, segments4, magenta, false);

    // A clip of zero length is excluded because the progress is a division by it.
    if (aSrc && aSrc->isPlaying() && aSrc->clip() && aSrc->clip()->length() > 0) {
        const float p = std::clamp(aSrc->time() / aSrc->clip()->length(), 0.f, 1.f);
        const float x = left + p * 0.1f * float(n - 1);
        DebugDraw::Line({x, base - 0.1f, 0}, {x, base + 1.1f * 5 + 1.1f, 0}, white);
        if (auto* renderer = gameObject()->GetComponent<MeshRenderer>(); renderer && renderer->enabled()) {
            // The bars span 0.1 (n - 1) and the quad its own width, so the same progress needs a
            // second x on the quad.
            const float xo = left + p * scale.x;
            DebugDraw::Line({xo, at.y - scale.y / 2, 0}, {xo, at.y + scale.y / 2, 0}, white);
        }
    }
}

std::string VAD::PngFolder() {
    return SavWav::DataFolder().string();
}

void VAD::SaveTex() {
    if (!tex_Spectre || !aSrc || !aSrc->clip()) {
        Log::Warning("VAD.SaveTex: nothing analysed yet");
        return;
    }
    std::error_code ec;
    // The error_code form reports a failure without throwing, and an existing folder is no error.
    std::filesystem::create_directories(SavWav::DataFolder(), ec);
    Sys::SaveTextureAsPNG(*tex_Spectre,
                          (SavWav::DataFolder() / (SafeName(aSrc->clip()->name()) + ".png")).string());
}

void VAD::SaveWav() {
    if (!aSrc || !aSrc->clip()) {
        Log::Warning("VAD.SaveWav: no clip");
        return;
    }
    // The clip is saved as it is now, so after Start a mono clip carries the filtered samples with
    // the pause tone.
    SavWav::Save(SafeName(aSrc->clip()->name()), *aSrc->clip());
}
