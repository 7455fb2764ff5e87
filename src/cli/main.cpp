// talomir-cli: the game's processing on audio files, so a round can be prepared and the processing
// checked against real recordings.
//
//   analyze PHRASE [--segment-length S] [--normalize] [--json] [--out DIR] [--picture [FILE.png]]
//   solve DIR INDEX IMITATION
//   assemble DIR [--normalize] [--seed N] [--out FILE] [--picture [FILE.png]]
//   score DIR [--json] [--picture [FILE.png]]
//   help [COMMAND]
// (--picture-size WxH goes with --picture.)
//
// Exit status: 0 done; 1 bad input or a failed write, standard output included (one line on standard
// error, nothing written); 2 the recording was refused as the game would refuse it. Every output file is
// written under a temporary name and renamed.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Heap.h"
#include "cli/OutputFile.h"
#include "platform/JobRunner.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    // Huge pages for what a phrase of a minute or so needs (a 60-s analysis peaks at 18 MiB), 4-KiB pages
    // beyond: longer analyses then pay the same per audio second (bench/README.md).
    cli::PrepareHeap(24u << 20);
    // After the heap (its threads take their memory from it): the workers of every parallel step.
    JobRunner::Start();
    bool verbose = false;
    const std::unique_ptr<cli::CommandLine> line = cli::MakeToolCommandLine(verbose);
    // A file size limit (ulimit -f) fails a write with its reason instead of ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    // The processing's log lines are for debugging; the tool says what matters itself.
    int status = line->Run(argc, argv, [&] { Log::SetEchoToStderr(verbose); });
    // The command is over, and with it every job.
    JobRunner::Stop();
    // What was printed must have reached standard output (not a full disk): else the run failed.
    std::string error;
    const bool flushed = cli::FlushStandardOutput(error);
    if (std::fclose(stdout) != 0 && flushed) error = "cannot write the standard output";
    if (!error.empty()) {
        std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
        if (status == cli::kExitOk) status = cli::kExitBadInput;
    }
    return status;
}
