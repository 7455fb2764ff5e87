// The three commands of talomir-cli. Each returns the process exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

enum ExitStatus : int { kExitOk = 0, kExitBadInput = 1, kExitRefused = 2 };

struct AnalyzeOptions {
    std::string phrase;
    float segmentLength = 1.5f;
    bool normalize = false;
    bool json = false;
    std::string outDir;
};
int RunAnalyze(const AnalyzeOptions& options);

struct SolveOptions {
    std::string dir;
    int index = 0;
    std::string imitation;
};
int RunSolve(const SolveOptions& options);

struct AssembleOptions {
    std::string dir;
    bool normalize = false;
    std::optional<uint32_t> seed;
    std::string outFile;
};
int RunAssemble(const AssembleOptions& options);

}  // namespace cli
