#include "labapp/LabTools.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

#include "lab/CaptureScreenWithCommandBuffer.h"
#include "lab/FFT.h"
#include "lab/Filter.h"
#include "lab/FilterButterworth.h"
#include "lab/HighPassListeningTest.h"
#include "lab/OtsuThreshold.h"
#include "lab/OtsuThresholdComponent.h"
#include "lab/SoundGenerator.h"
#include "lab/SpeechSegmentation.h"
#include "lab/VAD.h"
#include "platform/AudioClip.h"
#include "platform/AudioFile.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "storage/SavWav.h"
#include "util/Settings.h"

namespace LabTools {
namespace {

// Everything is read as mono at Settings::sampleRate, so an index divided by that rate is a time
// in seconds in every command.
bool Read(const Options& o, std::vector<float>& samples) {
    std::string error;
    if (ReadAudioFileMono(o.input, Settings::sampleRate, samples, error)) return true;
    std::fprintf(stderr, "talomir-lab: %s\n", error.c_str());
    return false;
}

int WriteWav(const std::string& path, std::span<const float> samples) {
    const auto bytes = SavWav::ConvertToWavBytes(samples, 1, Settings::sampleRate);
    // A bare file name has an empty parent path; like any other folder error, that ends in `ec`
    // without an exception, and the write that follows decides the result.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!Png::WriteReplacing(path, bytes)) return 1;  // the writer names the path and the reason
    std::printf("%s\n", path.c_str());
    return 0;
}

int WritePng(const std::string& path, const Texture2D& texture) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!Png::WriteReplacing(path, Png::Encode(texture))) return 1;
    std::printf("%s\n", path.c_str());
    return 0;
}

// Only the last extension is dropped: "a/b.c.wav" gives "b.c".
std::string Stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// A picture for the binariser when none is given: a dark disc on a lighter background, a soft gradient
// and a little noise, so the two classes overlap and the threshold has something to find.
std::shared_ptr<Texture2D> GeneratedPicture() {
    constexpr int kSize = 256;
    auto tex = Texture2D::Create(kSize, kSize, TextureFormat::RGBA8, false);
    // A fixed seed gives the same picture, and so the same threshold, on every run.
    uint32_t seed = 12345;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The unsigned product wraps modulo 2^32 by definition. Only the top byte is used
            // below, which gives noise from 0 to 0.15.
            seed = seed * 1664525u + 1013904223u;
            const float noise = float(seed >> 24) / 255.f * 0.15f;
            const float dx = float(x - 128), dy = float(y - 128);
            const bool inside = dx * dx + dy * dy < 70.f * 70.f;
            // The largest value is 0.6 + 0.2 * 255 / 256 + 0.15 = 0.949, so no channel is clipped
            // at 1.
            const float v = (inside ? 0.25f : 0.6f) + 0.2f * float(x) / kSize + noise;
            // The channels differ slightly, so the grey conversion changes the values: 0.299 v +
            // 0.587 * 0.95 v + 0.114 * 0.9 v = 0.959 v.
            tex->SetPixel(x, y, {v, v * 0.95f, v * 0.9f, 1.f});
        }
    tex->Apply();
    return tex;
}

std::shared_ptr<Texture2D> LoadPicture(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "talomir-lab: cannot read the picture %s (%s)\n", path.c_str(),
                     stbi_failure_reason());
        return nullptr;
    }
    // There is no Apply here: the binariser reads the pixels on the CPU side and nothing draws
    // this picture.
    auto tex = Texture2D::Create(w, h, TextureFormat::RGBA8, false);
    tex->SetPixelData(std::span<const uint8_t>(pixels, size_t(w) * size_t(h) * 4));
    stbi_image_free(pixels);
    return tex;
}

}  // namespace

// A path given by the user is taken as it is; only the fallback name is placed in the data folder.
std::string OutPath(const Options& o, const std::string& fallback) {
    return o.out.empty() ? (SavWav::DataFolder() / fallback).string() : o.out;
}

int Vad(const Options& o) {
    std::vector<float> samples;
    if (!Read(o, samples)) return 1;
    VAD::Analysis a = VAD::Analyze(samples, ProcessingParams{});
    std::printf("samples %zu, blocks %zu, windows %zu, threshold %.6f\n", samples.size(), a.spectres.size(),
                a.segments[0].size(), double(a.threshold));
    const char* names[] = {"envelope", "peak", "swing", "sign changes", "sum"};
    for (size_t k = 0; k < a.segments[0].size(); ++k) {
        std::printf("%4zu %c", k, a.segments[0][k] < a.threshold ? '-' : '#');
        for (int m = 0; m < 5; ++m) std::printf(" %s %.3f", names[m], double(a.segments[size_t(m)][k]));
        std::printf("\n");
    }
    // The marked clip and the energy row, named after the input.
    const std::string base = o.out.empty() ? (SavWav::DataFolder() / Stem(o.input)).string() : o.out;
    int status = WriteWav(base + "_vad.wav", a.samples);
    if (!a.tex_Spectre->empty()) status |= WritePng(base + "_vad.png", *a.tex_Spectre);
    return status;
}

int Fft(const Options& o) {
    std::vector<float> samples;
    if (!Read(o, samples)) return 1;
    const size_t blocks = samples.size() / VAD::kBlock;
    // 5000 samples hold 4 whole blocks, so 0 to 3 are accepted; a file shorter than one block
    // refuses even 0.
    if (o.block < 0 || size_t(o.block) >= blocks) {
        std::fprintf(stderr, "talomir-lab: block %d is not in the file (%zu whole blocks of 1024)\n", o.block,
                     blocks);
        return 1;
    }
    // Twice the block length: the samples fill the first half and the zeros behind them pad the
    // transform to 2048 points, as in VAD::Analyze.
    std::vector<Complex> buffer(2 * VAD::kBlock);
    FFT::Float2Complex(std::span<const float>(samples).subspan(size_t(o.block) * VAD::kBlock, VAD::kBlock),
                       buffer);
    std::vector<float> magnitudes(VAD::kBlock);
    FFT::CalculateFFT(buffer, magnitudes, false);
    std::vector<size_t> order(magnitudes.size());
    std::iota(order.begin(), order.end(), 0);
    // Only the requested strongest bins are sorted, and a request above 1024 is cut to all of
    // them. With `top` at 0 or below, every bin is listed in order of frequency.
    if (o.top > 0) {
        const size_t top = std::min(order.size(), size_t(o.top));
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(top), order.end(),
                          [&](size_t a, size_t b) { return magnitudes[a] > magnitudes[b]; });
        order.resize(top);
    }
    std::printf("bin   Hz        magnitude\n");
    // Bins are sampleRate / 2048 apart: at 22050 Hz that is 10.77 Hz, so bin 93 stands for 1001.3
    // Hz.
    for (size_t bin : order)
        std::printf("%-5zu %-9.1f %.6f\n", bin, double(bin) * Settings::sampleRate / 2048.0,
                    double(magnitudes[bin]));
    return 0;
}

int Otsu(const Options& o) {
    std::shared_ptr<Texture2D> picture = o.input.empty() ? GeneratedPicture() : LoadPicture(o.input);
    if (!picture) return 1;
    OtsuThreshold plain;
    OtsuThresholdComponent component;
    OtsuThreshold& otsu = o.otsuComponent ? static_cast<OtsuThreshold&>(component) : plain;
    auto grey = otsu.ConvertToGrayscale(*picture);
    const int threshold = OtsuThreshold::OtsuThresholdValue(OtsuThreshold::CalculateHistogram(*grey));
    auto binary = otsu.BinarizeImage(*grey, threshold);
    std::printf("threshold %d\n", threshold);
    int status = 0;
    if (o.input.empty()) status |= WritePng(OutPath({}, "otsu_input.png"), *picture);
    return status |
           WritePng(OutPath(o, (o.input.empty() ? std::string("generated") : Stem(o.input)) + "_otsu.png"),
                    *binary);
}

int Segments(const Options& o) {
    std::vector<float> samples;
    if (!Read(o, samples)) return 1;
    // Uses the default window, step and threshold, the same as the scene component. Finding no
    // speech is a result and not an error, so the status stays 0.
    const auto segments = SpeechSegmentation::EnergyThresholdSegmentation(samples);
    for (const auto& [start, end] : segments)
        std::printf("Speech segment: (%d, %d)  %.3f s - %.3f s\n", start, end,
                    double(start) / Settings::sampleRate, double(end) / Settings::sampleRate);
    if (segments.empty()) std::printf("no speech segments\n");
    return 0;
}

int Tone(const Options& o) {
    // The same samples that SoundGenerator::Start plays, without a scene or an audio player.
    return WriteWav(OutPath(o, "GeneratedSound.wav"), SoundGenerator::Tone(1000.f, 22050, 22050));
}

int HighPass(const Options& o) {
    std::vector<float> samples;
    if (!Read(o, samples)) return 1;
    return WriteWav(OutPath(o, Stem(o.input) + "_hp500.wav"), HighPassListeningTest::HighPass500(samples));
}

int FilterSteps(const Options& o) {
    // Any text other than "highpass", an empty one included, selects the low-pass.
    const auto type = o.passType == "highpass" ? Filter::PassType::Highpass : Filter::PassType::Lowpass;
    Filter filter(o.frequency, o.rate, type, o.resonance);
    // The pass type crosses over by its number, so both enums must list their values in the same
    // order.
    FilterButterworth butterworth(o.frequency, o.rate, FilterButterworth::PassType(int(type)), o.resonance);
    std::printf("c %.6f  a1 %.6f  a2 %.6f  a3 %.6f  b1 %.6f  b2 %.6f\n", double(filter.c), double(filter.a1),
                double(filter.a2), double(filter.a3), double(filter.b1), double(filter.b2));
    std::printf("step response (Filter, FilterButterworth):\n");
    // Both filters get the same constant input of 1 from their initial state, so each line
    // compares them at the same step.
    for (int i = 0; i < 8; ++i) {
        filter.Calculate(1.f);
        butterworth.Update1(1.f);
        std::printf("%d  %.6f  %.6f\n", i, double(filter.getValue()), double(butterworth.Value()));
    }
    return 0;
}

int Capture(const Options&) {
    // Reports only how many command buffers are attached; the options are ignored and the status
    // is 0.
    std::printf(
        "CaptureScreenWithCommandBuffer attaches a command list that nothing makes: %zu attached, "
        "nothing captured\n",
        CameraCommandBuffer::attachments().size());
    return 0;
}

}  // namespace LabTools
