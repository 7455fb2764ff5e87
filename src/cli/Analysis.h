// The analysis of a phrase as JSON: what `analyze --json` prints and what DIR/analysis.json holds, and
// the slice records that `solve` and `assemble` read back from it.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dsp/RoundProcessing.h"

namespace cli {

using Json = nlohmann::ordered_json;

Json AnalysisToJson(const OriginalResult& result);

// Reads DIR/analysis.json and its slice records. False with a one-line reason.
bool LoadSlices(const std::filesystem::path& dir, std::vector<TrimInfo>& slices, std::string& error);

// "slice_07.wav", "solve_07.wav".
std::string NumberedName(const char* stem, int index);

}  // namespace cli
