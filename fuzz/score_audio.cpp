// The audio files of talomir-cli score: the input's first byte chooses whether the rest is the slice, the
// solve, or (cut in half) both, of a one-slice round folder; the other file is a short spoken-like tone.
// Whatever the files, the score refuses with a reason or gives scores from 0 to 100 and 0 to 3 stars.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "cli/OutputFile.h"
#include "cli/ScoreCommand.h"
#include "platform/Log.h"

namespace {
std::filesystem::path g_dir;
std::vector<float> g_tone;

void CheckScore(float score, int stars) {
    if (!std::isfinite(score) || score < 0.f || score > 100.f || stars < 0 || stars > 3) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    g_dir = fuzz::ScratchDir("score");
    g_tone.resize(22050);
    for (size_t i = 0; i < g_tone.size(); ++i)
        g_tone[i] = float(0.3 * std::sin(double(i) * 0.07 * (1.0 + double(i % 5000) / 5000.0)) *
                          std::sin(double(i) * 3.14159 / 22050.0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::EmptyDir(g_dir);
    const int mode = data[0] % 3;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    std::string error;
    const auto slice = g_dir / "slice_00.wav", solve = g_dir / "solve_00.wav";
    if (mode == 0) {
        if (!cli::WriteWavAtomically(slice, g_tone, error)) std::abort();
        fuzz::WriteFile(solve, rest, restSize);
    } else if (mode == 1) {
        fuzz::WriteFile(slice, rest, restSize);
        if (!cli::WriteWavAtomically(solve, g_tone, error)) std::abort();
    } else {
        fuzz::WriteFile(slice, rest, restSize / 2);
        fuzz::WriteFile(solve, rest + restSize / 2, restSize - restSize / 2);
    }
    cli::RoundScores scores;
    if (!cli::ScoreRound(g_dir, scores, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (scores.sliceCount != 1 || scores.slices.size() != 1) __builtin_trap();
    for (const auto& s : scores.slices) CheckScore(s.score, s.stars);
    CheckScore(scores.total.score, scores.total.stars);
    return 0;
}
