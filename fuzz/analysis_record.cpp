// Analysis records (DIR/analysis.json) of any content through solve and assemble of the tool.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "FuzzSupport.h"
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "platform/Log.h"

namespace {
std::filesystem::path g_dir, g_imitation;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    g_dir = fuzz::ScratchDir("analysis");
    // A short tone as the imitation of every slice.
    const std::filesystem::path other = fuzz::ScratchDir("imitation");
    g_imitation = other / "imitation.wav";
    std::vector<float> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float((i / 25) % 2) - 0.25f;
    std::string error;
    if (!cli::WriteWavAtomically(g_imitation, tone, error)) std::abort();
    // The tool's report lines are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EmptyDir(g_dir);
    fuzz::WriteFile(g_dir / "analysis.json", data, size);
    const int solved = cli::RunSolve({.dir = g_dir.string(), .index = 0, .imitation = g_imitation.string()});
    if (solved != cli::kExitOk && solved != cli::kExitBadInput && solved != cli::kExitRefused)
        __builtin_trap();
    // A final solve of at most a minute keeps the runs fast; the bound is checked the same way.
    const int assembled = cli::RunAssemble({.dir = g_dir.string(), .seed = 1u, .longestFinalSeconds = 60});
    if (assembled != cli::kExitOk && assembled != cli::kExitBadInput) __builtin_trap();
    return 0;
}
