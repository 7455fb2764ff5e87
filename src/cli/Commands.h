// The three commands of talomir-cli. Each returns the process exit status.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/Limits.h"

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
    // Empty: write nothing. Set (even to ""): the folder to write into.
    std::optional<std::string> outDir;
    double longestInputSeconds = kLongestInputSeconds;
    PictureOptions picture;
};
int RunAnalyze(const AnalyzeOptions& options);

struct SolveOptions {
    std::string dir;
    int index = 0;
    std::string imitation;
    double longestInputSeconds = kLongestInputSeconds;
};
int RunSolve(const SolveOptions& options);

struct AssembleOptions {
    std::string dir;
    bool normalize = false;
    std::optional<uint32_t> seed;
    // Unset: DIR/final.wav.
    std::optional<std::string> outFile;
    double longestFinalSeconds = kLongestFinalSeconds;
    PictureOptions picture;
};
int RunAssemble(const AssembleOptions& options);

class Command;
class CommandLine;
// --picture [FILE.png] and --picture-size WxH on a command; `what` completes "Also draw … as a PNG".
void AddPictureOptions(Command& command, PictureOptions& options, const char* what);
// Each adds its command, with its options and operands, to the command line. A new command is a new
// function of this kind (in its own file) and one call in main.cpp.
void AddAnalyzeCommand(CommandLine& line);
void AddSolveCommand(CommandLine& line);
void AddAssembleCommand(CommandLine& line);
// The limits and the exit status, as the help states them.
std::string LimitsAndExitStatusText();
// The tool's whole command line with every command, as main() runs it; --verbose sets `verbose`.
std::unique_ptr<CommandLine> MakeToolCommandLine(bool& verbose);

}  // namespace cli
