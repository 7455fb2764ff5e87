// Sample buffers of any length (0 to 3 million samples) and any values (NaN, infinities, denormals)
// through the processing of an original, of a solve and the join of the final solve: no crash, no hang,
// and nothing but finite values in what becomes a WAV file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "dsp/RecorderSignal.h"
#include "dsp/RoundProcessing.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    return 0;
}

// Input: a 32-bit length (taken modulo 3,000,001), a byte of options, then float values repeated to the
// length (zeros when there are none). Half the inputs (bit 7 of the options clear) are cut to at most 3 s,
// where the slicing has the most to decide and a run takes milliseconds instead of seconds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    uint32_t length = 0;
    std::memcpy(&length, data, 4);
    length %= 3000001;
    const uint8_t options = data[4];
    if (!(options & 0x80)) length %= 3 * 22050 + 1;
    const size_t values = (size - 5) / 4;
    std::vector<float> samples(length, 0.f);
    if (values > 0)
        for (size_t i = 0; i < samples.size(); ++i) std::memcpy(&samples[i], data + 5 + 4 * (i % values), 4);

    ProcessingParams params;
    params.normalizeVolume = options & 1;
    params.segmentLength = 1.0f + 0.25f * float((options >> 1) & 7);
    const OriginalResult r = ProcessOriginal(samples, float(double(length) / 22050), params, {.clips = true});
    fuzz::CheckFinite(r.trimmedOriginal);
    for (const TrimInfo& t : r.list_trimInfo) fuzz::CheckFinite(t.samples);
    if (!r.ok()) return 0;

    // The whole buffer as the imitation of every slice (the game's solves are shorter; the processing
    // must hold all the same).
    std::vector<AudioClipPtr> solves;
    for (const TrimInfo& slice : r.list_trimInfo) {
        const SolveResult s = ProcessSolve(samples, slice, params);
        fuzz::CheckFinite(s.solveSamples);
        solves.push_back(s.clip);
        if (solves.size() == 2) break;  // two are enough, and keep long inputs fast
    }
    const FinalSolveResult f = JoinFinalSolve(solves, std::span(r.list_trimInfo).first(solves.size()),
                                              RecorderSignal::MakePinkNoise(1), params);
    fuzz::CheckFinite(f.samples);
    return 0;
}
