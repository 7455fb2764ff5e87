// talomir-cli: the game's processing on audio files, so a round can be prepared and the processing
// checked against real recordings.
//
//   analyze PHRASE [--segment-length S] [--normalize] [--json] [--out DIR] [--picture [FILE.png]]
//   solve DIR INDEX IMITATION
//   assemble DIR [--normalize] [--seed N] [--out FILE] [--picture [FILE.png]]
//   score DIR [--json] [--picture [FILE.png]]
// (--picture-size WxH goes with --picture.)
//
// Exit status: 0 done; 1 bad input (one line on standard error, nothing written); 2 the recording was
// refused as the game would refuse it. Every output file is written under a temporary name and renamed.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "cli/Commands.h"
#include "cli/Heap.h"
#include "cli/ScoreCommand.h"
#include "platform/Log.h"
#include "util/Version.h"

namespace {

void AddPictureOptions(CLI::App* command, cli::PictureOptions& o, const char* what) {
    command
        ->add_option("--picture", o.file,
                     std::string("Also draw ") + what + " as a PNG: DIR/round.png, or FILE.png")
        ->expected(0, 1);
    command->add_option("--picture-size", o.size, "Size of the picture, WIDTHxHEIGHT (default 1600x500)");
}

}  // namespace

int main(int argc, char** argv) {
    cli::PrepareHeap(96u << 20);
    CLI::App app{"talomir-cli: the reverse-singing game's processing on audio files"};
    app.set_version_flag("--version", std::string("talomir-cli ") + TalomirVersion());
    app.require_subcommand(1);
    bool verbose = false;
    app.add_flag("--verbose", verbose, "Print the processing's log lines on standard error");

    cli::AnalyzeOptions analyze;
    CLI::App* analyzeCmd = app.add_subcommand(
        "analyze", "Process PHRASE as the original of a round: reverse, trim and slice it");
    analyzeCmd->add_option("PHRASE", analyze.phrase, "Audio file (any format libsndfile reads)")->required();
    analyzeCmd->add_option("--segment-length", analyze.segmentLength, "Target slice length in seconds")
        ->capture_default_str();
    analyzeCmd->add_flag("--normalize", analyze.normalize, "Peak-normalise the recording before slicing");
    analyzeCmd->add_flag("--json", analyze.json, "Print the analysis as one JSON object");
    analyzeCmd->add_option("--out", analyze.outDir,
                           "Write original.wav, slice_NN.wav and analysis.json into this folder");
    AddPictureOptions(analyzeCmd, analyze.picture, "the slices, pauses and envelope");

    cli::SolveOptions solve;
    CLI::App* solveCmd = app.add_subcommand("solve", "Process IMITATION as the solve of slice INDEX of DIR");
    solveCmd->add_option("DIR", solve.dir, "Folder of an analysis (analyze --out)")->required();
    solveCmd->add_option("INDEX", solve.index, "Slice number, from 0")->required();
    solveCmd->add_option("IMITATION", solve.imitation, "Audio file of the imitation")->required();

    cli::AssembleOptions assemble;
    CLI::App* assembleCmd =
        app.add_subcommand("assemble", "Join the solves of DIR into the final solve (DIR/final.wav)");
    assembleCmd->add_option("DIR", assemble.dir, "Folder of an analysis with a solve for every slice")
        ->required();
    assembleCmd->add_flag("--normalize", assemble.normalize, "Peak-normalise the joined solves");
    assembleCmd->add_option("--seed", assemble.seed, "Seed of the comfort noise (reproducible output)");
    assembleCmd->add_option("--out", assemble.outFile, "Write the final solve here instead of DIR/final.wav");
    AddPictureOptions(assembleCmd, assemble.picture, "the final solve under the original");

    cli::ScoreOptions score;
    CLI::App* scoreCmd = cli::AddScoreCommand(app, score);
    AddPictureOptions(scoreCmd, score.picture, "the slices with their stars");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            std::fprintf(stderr,
                         "talomir-cli: unknown command '%s' (commands: analyze, solve, assemble, score)\n",
                         argv[1]);
            return 1;
        }
        std::fprintf(stderr, "talomir-cli: %s (see talomir-cli --help)\n", e.what());
        return 1;
    }

    // The processing's log lines are for debugging; the tool says what matters itself.
    Log::SetEchoToStderr(verbose);
    if (analyzeCmd->parsed()) return cli::RunAnalyze(analyze);
    if (solveCmd->parsed()) return cli::RunSolve(solve);
    if (scoreCmd->parsed()) return cli::RunScore(score);
    return cli::RunAssemble(assemble);
}
