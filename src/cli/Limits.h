// The limits of the tool's input and output, in one place for the commands, their help and their tests.
#pragma once

namespace cli {

// The rate of every file the tool writes and of the processing.
inline constexpr int kRate = 22050;
// The longest phrase or imitation file read (longer ones are refused before they fill memory).
inline constexpr double kLongestInputSeconds = 3600;
// The game stops the recording of a solve after 10 s: a longer imitation is cut to its first 10 s.
inline constexpr double kLongestSolveSeconds = 10;
// The longest final solve assemble makes: the solves and pauses of a round of the longest phrase, with
// room for imitations longer than their slices. It stays far below the 2^31 samples of a WAV file.
inline constexpr double kLongestFinalSeconds = 2 * kLongestInputSeconds;
// The slice length: more than 0.5 s (the shortest phrase is the slice length less 0.5 s) and at most 30 s.
inline constexpr float kShortestSegmentLength = 0.5f;  // excluded
inline constexpr float kLongestSegmentLength = 30.f;
// analysis.json of the longest phrase is a few megabytes; a larger file is not one of the tool's.
inline constexpr long kLargestAnalysisBytes = 64L << 20;
// The tool's analysis nests three deep (the record, its slices, a slice); a deeper value is not one of its.
inline constexpr int kDeepestAnalysisNesting = 32;

}  // namespace cli
