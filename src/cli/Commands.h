// The three commands of talomir-cli. Each returns the process exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

enum ExitStatus : int { kExitOk = 0, kExitBadInput = 1, kExitRefused = 2 };

// --picture [FILE.png] and --picture-size WxH (see Picture.h).
struct PictureOptions {
    std::optional<std::string> file;  // set by --picture; empty: round.png in the command's folder
    std::string size;                 // "WxH"; empty: the default size
};

struct AnalyzeOptions {
    std::string phrase;
    float segmentLength = 1.5f;
    bool normalize = false;
    bool json = false;
    std::string outDir;
    PictureOptions picture;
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
    PictureOptions picture;
};
int RunAssemble(const AssembleOptions& options);

}  // namespace cli
