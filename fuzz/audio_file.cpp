// Audio files of any content through the reading of the tool and the file microphone, then through the
// processing of an original and of a solve.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "dsp/RoundProcessing.h"
#include "platform/AudioFile.h"
#include "platform/Log.h"

namespace {
std::filesystem::path g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    g_file = fuzz::ScratchDir("audio") / "input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(g_file, data, size);
    std::vector<float> samples;
    std::string error;
    // A short limit keeps the runs fast; the reading is the same for any limit.
    if (!ReadAudioFileMono(g_file.string(), 22050, samples, error, 20)) {
        if (!samples.empty() || error.empty()) __builtin_trap();
        return 0;
    }
    const ProcessingParams params;  // the game's start-up values
    const OriginalResult r = ProcessOriginal(samples, float(double(samples.size()) / 22050), params,
                                             {.detection = false, .clips = false});
    fuzz::CheckFinite(r.trimmedOriginal);
    for (const TrimInfo& t : r.list_trimInfo) fuzz::CheckFinite(t.samples);
    const TrimInfo slice = r.list_trimInfo.empty() ? TrimInfo{} : r.list_trimInfo.front();
    const SolveResult s = ProcessSolve(samples, slice, params);
    fuzz::CheckFinite(s.solveSamples);
    return 0;
}
