// The picture of a round (talomir-cli --picture): drawing a 60-s phrase of about 40 slices with cairo and
// writing the PNG, as `analyze --picture` does, against the processing of the same phrase. The module is
// the one built beside talomir-cli.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "cli/Picture.h"
#include "dsp/RoundProcessing.h"
#include "platform/Log.h"
#include "speech_like.h"

namespace {

constexpr int kRate = 22050;

// Bursts of noise with a syllable-rate envelope and 0.4-s pauses, as in the processing's benchmarks.
using bench::SpeechLike;

struct Round {
    std::vector<float> raw;
    OriginalResult result;
};

const Round& SixtySeconds() {
    static const Round round = [] {
        Log::SetEchoToStderr(false);
        setenv("TALOMIR_PICTURE_MODULE", TALOMIR_PICTURE_MODULE_FILE, 0);
        Round r;
        r.raw = SpeechLike(60.f, 1);
        r.result = ProcessOriginal(r.raw, float(r.raw.size()) / kRate, ProcessingParams{},
                                   OriginalOutputs{.detection = false, .clips = false});
        return r;
    }();
    return round;
}

cli::PictureTarget Target(const char* name) {
    cli::PictureTarget target;
    target.wanted = true;
    target.path = std::filesystem::temp_directory_path() /
                  (std::string(name) + "-" + std::to_string(getpid()) + ".png");
    return target;
}

// What `analyze --out DIR --picture` adds: describing, drawing, encoding and writing the picture.
void BM_AnalysisPicture60s(benchmark::State& state) {
    const Round& round = SixtySeconds();
    const cli::PictureTarget target = Target("bench-picture");
    std::string error;
    for (auto _ : state) {
        if (!cli::WriteRoundPicture(cli::AnalysisPicture("phrase60.wav", round.result, {}), target, error))
            state.SkipWithError(error.c_str());
    }
    state.counters["slices"] = double(round.result.list_trimInfo.size());
    state.counters["bytes"] = double(std::filesystem::file_size(target.path));
    std::filesystem::remove(target.path);
}
BENCHMARK(BM_AnalysisPicture60s)->Unit(benchmark::kMillisecond);

// The same with the final solve as a second strip, as `assemble --picture` draws it.
void BM_AssemblePicture60s(benchmark::State& state) {
    const Round& round = SixtySeconds();
    const cli::PictureTarget target = Target("bench-assemble");
    std::vector<int64_t> lengths;
    for (const TrimInfo& t : round.result.list_trimInfo) lengths.push_back(t.sliceTo - t.sliceFrom);
    std::string error;
    for (auto _ : state) {
        cli::RoundPicture p = cli::AnalysisPicture("phrase60.wav", round.result, {});
        cli::AddFinalStrip(p, round.result.trimmedOriginal, lengths, round.result.list_trimInfo);
        if (!cli::WriteRoundPicture(p, target, error)) state.SkipWithError(error.c_str());
    }
    std::filesystem::remove(target.path);
}
BENCHMARK(BM_AssemblePicture60s)->Unit(benchmark::kMillisecond);

// The yardstick: the processing of the same phrase as analyze runs it.
void BM_AnalyzeProcessing60s(benchmark::State& state) {
    const Round& round = SixtySeconds();
    for (auto _ : state) {
        OriginalResult r = ProcessOriginal(round.raw, float(round.raw.size()) / kRate, ProcessingParams{},
                                           OriginalOutputs{.detection = false, .clips = false});
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AnalyzeProcessing60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
