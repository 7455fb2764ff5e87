// The picture of a round (--picture): the reversed, trimmed original as a waveform on a time axis, its
// envelope and silence threshold, the speech groups and pauses, each slice's boundaries and number, and,
// when they are known, the final solve under it and each slice's stars above it.
//
// This side describes the picture and links nothing to draw it: the drawing (cairo) is in the module
// libtalomir-picture.so, which is loaded the first time a picture is written, so that a run without
// --picture starts exactly as fast as before. The module is the file TALOMIR_PICTURE_MODULE names, if
// set, else the one beside the executable, else ../lib/talomir/libtalomir-picture.so (the installed layout).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "dsp/RoundProcessing.h"
#include "platform/JobRunner.h"

namespace cli {

struct PictureSlice {
    int64_t from = 0, to = 0;  // samples of the strip, end exclusive
    int stars = -1;            // 0 to 3 earned stars shown above the slice; -1 shows none
};

struct PictureStrip {
    std::string caption;
    uint32_t colour = 0x38E1FF;
    // Drawn left to right, or from its end when `reversed`. `keep` holds the samples when the strip owns
    // them; otherwise they belong to the caller and must outlive the writing.
    std::span<const float> samples;
    bool reversed = false;
    std::shared_ptr<const std::vector<float>> keep;
    std::vector<float> envelope;  // one value per window of `windowSamples`; may be empty
    int windowSamples = 2205;
    std::optional<float> threshold;
    std::vector<PictureSlice> slices;
    bool shadeGroups = false;  // touching slices form speech groups, the gaps between them pauses
};

struct RoundPicture {
    std::string title, subtitle;
    std::string refusal;  // the reason a recording was refused, first line in large type; empty if none
    std::vector<PictureStrip> strips;
};

// Where a picture goes and its size, from the options; `wanted` is false without --picture.
struct PictureTarget {
    bool wanted = false;
    std::filesystem::path path;
    int width = 1600, height = 500;
};
// `defaultDir` is the folder that takes round.png for a --picture without a file name (empty: none).
// False with a one-line reason for a bad size, a name that is not a .png file, or no place to put it (no
// such folder, or one that cannot be written; only `defaultDir` may be missing yet).
bool ResolvePictureTarget(const PictureOptions& options, const std::string& defaultDir, PictureTarget& target,
                          std::string& error);

// The picture of an analysis: its slices, or, for a refused recording, the reason over what was
// recorded (`raw`, the recording as read; only a refusal reads it).
RoundPicture AnalysisPicture(const std::string& phrase, const OriginalResult& result,
                             std::span<const float> raw);

// The picture of the analysis kept in a round's folder (analysis.json and original.wav); the slice
// records go to `slices` when it is given.
bool FolderPicture(const std::filesystem::path& dir, RoundPicture& picture, std::string& error,
                   std::vector<TrimInfo>* slices = nullptr);

// Stars over the original's slices, one value per slice (0 to 3; -1 for a slice without a score).
void SetSliceStars(RoundPicture& picture, std::span<const int> stars);

// The folder's picture with these stars, and with its final solve (DIR/final.wav) under the original
// when one was assembled from the folder's present solves; written to the target.
bool WriteFolderPicture(const std::filesystem::path& dir, std::span<const int> stars,
                        const PictureTarget& target, std::string& error);

// Adds the final solve under the original: drawn reversed, like the original, so that each solve lies
// under its slice; `solveLengths` are the solves' sample counts in slice order, `slices` their records.
void AddFinalStrip(RoundPicture& picture, std::span<const float> finalSamples,
                   std::span<const int64_t> solveLengths, std::span<const TrimInfo> slices);

// Loads and prepares the drawing module in a job of the shared runner while the caller processes the
// phrase (loading cairo and the fonts and rendering the first glyphs takes longer than drawing a picture);
// the first picture waits for it. Does nothing unless the target is wanted. Its destruction waits for the
// job (or cancels it, when it has not started yet).
class PictureWarmUp {
  public:
    explicit PictureWarmUp(const PictureTarget& target);
    ~PictureWarmUp();
    PictureWarmUp(const PictureWarmUp&) = delete;
    PictureWarmUp& operator=(const PictureWarmUp&) = delete;

  private:
    Job<void> loader_;
};

// The text with each byte that does not start a well-formed UTF-8 sequence replaced by U+FFFD (a file
// name in Latin-1, say): what the picture's texts are drawn from.
std::string ValidUtf8(std::string_view text);

// Draws the picture at the target's size and writes it there as a PNG (through a temporary name). False
// with a one-line reason.
bool WriteRoundPicture(const RoundPicture& picture, const PictureTarget& target, std::string& error);
// The drawing alone: the PNG file's bytes.
bool DrawRoundPicture(const RoundPicture& picture, const PictureTarget& target, std::vector<uint8_t>& png,
                      std::string& error);

}  // namespace cli
