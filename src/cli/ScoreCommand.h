// talomir-cli score DIR [--json]: how close each solve of a round folder (made by `analyze --out` and
// `solve`) comes to its slice, and the round's total, by the game's imitation score.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "dsp/ImitationScore.h"

namespace cli {

class CommandLine;

struct ScoreOptions {
    std::string dir;
    bool json = false;
    PictureOptions picture;  // the round's picture redrawn with each slice's stars
};

// Adds the "score" command, with its options, to the tool's command line.
void AddScoreCommand(CommandLine& line);
int RunScore(const ScoreOptions& options);

struct RoundScores {
    int sliceCount = 0;
    // One per slice that has a solve, by slice index; a slice without a solve is left out.
    std::vector<ImitationScore::SliceScore> slices;
    // Over the listed slices only.
    ImitationScore::RoundTotal total;
};

// Reads DIR's slices (slice_NN.wav or slice_NNN.wav, numbered from 0 without a gap) and its solves
// (solve_NN.wav / solve_NNN.wav) and scores every solve. False with a one-line reason: no such folder,
// no slices, a gap in the slices, two files for one number, a solve without a slice, an unreadable file.
bool ScoreRound(const std::filesystem::path& dir, RoundScores& out, std::string& error);

}  // namespace cli
