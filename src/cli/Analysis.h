// The analysis of a phrase as JSON: what `analyze --json` prints and what DIR/analysis.json holds, and
// the slice records that `solve` and `assemble` read back from it.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dsp/RoundProcessing.h"

namespace cli {

using Json = nlohmann::ordered_json;

// The analysis; a refused recording also gets "refused": {"reason": "too-short" | "silent" |
// "nothing-usable", "message": the reason in words} ("error" keeps the game's error id).
Json AnalysisToJson(const OriginalResult& result);

// Why the recording was refused, in words: "too short (0.50 s; at least 1 s)". Reads the current Settings.
std::string RefusalMessage(const OriginalResult& result);
// The same for a refused imitation (silent or nothing usable).
std::string RefusalMessage(RefuseReason reason);

// Reads DIR/analysis.json and its slice records. False with a one-line reason: no analysis, not a
// regular file, not one of this tool's, a refused recording, a slice record with a missing, wrongly typed
// or out-of-range field.
bool LoadSlices(const std::filesystem::path& dir, std::vector<TrimInfo>& slices, std::string& error);

// What the tool reads back from DIR/analysis.json: the slice records, and for a picture the envelope and
// the silence threshold.
struct AnalysisRecord {
    std::vector<TrimInfo> slices;
    std::vector<float> envelope;  // its first `envelopeLimit` values; a value that is not a number is 0
    std::optional<float> threshold;
};
// LoadSlices with the rest of the record. The file is read as a stream of tokens that keeps only these
// members (no tree of the whole text is built, so memory stays near the file's size), and a value nested
// deeper than kDeepestAnalysisNesting makes it "not an analysis". A picture needs no more envelope than
// its original has windows: `envelopeLimit` bounds what is kept (0: none).
bool LoadAnalysis(const std::filesystem::path& dir, AnalysisRecord& record, std::string& error,
                  size_t envelopeLimit = 0);

// "slice_07.wav", "solve_07.wav": with as many digits as the largest index of `count` files needs, at
// least two ("slice_007.wav" in an analysis of more than 100 slices), so a listing is in play order.
std::string NumberedName(const char* stem, int index, int count);
// The file of that name in `dir`; else the two-digit name of an earlier version of the tool
// ("solve_7.wav" never, "solve_07.wav" for an analysis of 100 or more slices); empty when neither exists.
std::filesystem::path FindNumberedFile(const std::filesystem::path& dir, const char* stem, int index,
                                       int count);

}  // namespace cli
