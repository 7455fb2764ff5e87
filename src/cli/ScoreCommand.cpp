#include "cli/ScoreCommand.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Picture.h"
#include "platform/AudioFile.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

static_assert(ImitationScore::kSampleRate == kRate, "the scorer reads the files at the tool's rate");

// "slice_07.wav" -> ("slice", 7); any width from two digits. False for any other name.
bool ParseRoundFileName(const std::string& name, std::string& stem, int& index) {
    for (const char* candidate : {"slice", "solve"}) {
        const std::string prefix = std::string(candidate) + "_";
        // The 6 is two digits and ".wav", so the subtractions below cannot wrap around:
        // "slice_07.wav" has 12 characters, which leaves 12 - 6 - 4 = 2 digits.
        if (name.size() < prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - 4, 4, ".wav") != 0) continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        // Seven digits would be far more slices than a 60-s recording has; they also keep stoi in range.
        if (digits.size() < 2 || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        stem = candidate;
        // Leading zeros drop out, so slice_07.wav and slice_007.wav both give 7; ScoreRound
        // refuses such a pair.
        index = std::stoi(digits);
        return true;
    }
    return false;
}

// A round of this many slices or more takes a few seconds to score: its progress goes to standard error,
// one line at each tenth of the slices.
constexpr int kProgressSlices = 100;

void PrintProgress(int done, int count) {
    if (count < kProgressSlices) return;
    const int tenth = (count + 9) / 10;
    if (done % tenth != 0 && done != count) return;
    std::fprintf(stderr, "talomir-cli: scoring the round: %d of %d slices\n", done, count);
}

// To one decimal, as a double so that the JSON shows no float tail: 87.26 becomes 872.6, then 873,
// then 87.3.
double Rounded(float score) {
    return std::round(double(score) * 10.0) / 10.0;
}

// The round's picture with each scored slice's stars (and the final under it, when it was assembled).
int WriteScorePicture(const ScoreOptions& o, const RoundScores& r, const PictureTarget& picture) {
    if (!picture.wanted) return kExitOk;
    // -1 keeps a slice without a solve apart from one that earned 0 stars.
    std::vector<int> stars(size_t(r.sliceCount), -1);
    for (const ImitationScore::SliceScore& s : r.slices)
        if (s.index >= 0 && s.index < r.sliceCount) stars[size_t(s.index)] = s.stars;
    std::string error;
    if (!WriteFolderPicture(o.dir, stars, picture, error)) {
        std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
        return kExitBadInput;
    }
    // With --json, standard output holds the JSON object alone.
    if (!o.json) std::printf("picture: %s\n", picture.path.string().c_str());
    return kExitOk;
}

// The part of a slice or solve that counts, and the clip's whole length in samples at the tool's rate
// when `length` is given. Files of more than an hour are refused, as every other reading of the tool does.
bool ReadClipStart(const fs::path& path, std::vector<float>& samples, int* length, std::string& error) {
    AudioFileRead r = ReadAudioFileStart(path.string(), kRate, ImitationScore::kLongestClipSeconds);
    if (!r.ok()) {
        error = r.error;
        return false;
    }
    if (r.fileSeconds > kLongestAudioFileSeconds) {
        error = path.string() + " is too long: at most 1 hour of audio is read";
        return false;
    }
    samples = std::move(r.samples);
    if (!length) return true;
    if (!r.cut) {
        *length = int(samples.size());
    } else if (r.fileSeconds >= 0) {
        *length = int(std::llround(r.fileSeconds * kRate));
    } else {
        // A header that does not give the length: only the whole reading finds it.
        std::vector<float> whole;
        if (!ReadAudioFileMono(path.string(), kRate, whole, error)) return false;
        *length = int(whole.size());
    }
    return true;
}

}  // namespace

bool ScoreRound(const fs::path& dir, RoundScores& out, std::string& error) {
    out = {};
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    std::map<int, fs::path> slices, solves;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string stem;
        int index = 0;
        if (!entry.is_regular_file(ec) || !ParseRoundFileName(entry.path().filename().string(), stem, index))
            continue;
        auto& files = stem == "slice" ? slices : solves;
        const auto [it, added] = files.emplace(index, entry.path());
        if (!added) {
            error = "two files for " + stem + " " + std::to_string(index) + " in " + dir.string() + ": " +
                    it->second.filename().string() + " and " + entry.path().filename().string();
            return false;
        }
    }
    if (ec) {
        error = "cannot read the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    if (slices.empty()) {
        error = "no slices in " + dir.string() + " (make them with: talomir-cli analyze PHRASE --out " +
                dir.string() + ")";
        return false;
    }
    // The map is ordered: the slices run from 0 without a gap when the last number is the count - 1.
    if (slices.rbegin()->first != int(slices.size()) - 1) {
        int missing = 0;
        while (slices.count(missing)) ++missing;
        error = "slice " + std::to_string(missing) + " is missing from " + dir.string();
        return false;
    }
    for (const auto& [index, path] : solves)
        if (!slices.count(index)) {
            error = path.filename().string() + " has no slice: the round in " + dir.string() + " has " +
                    std::to_string(slices.size()) + " slices";
            return false;
        }

    // Only a clip's first part counts (the longest solve the game records): only that much of a slice or
    // solve is read, though the total still weighs a slice by its whole length.
    std::vector<std::vector<float>> targets;
    std::vector<int> lengths;
    for (const auto& [index, path] : slices) {
        targets.emplace_back();
        int length = 0;
        if (!ReadClipStart(path, targets.back(), &length, error)) return false;
        lengths.push_back(length);
    }
    ImitationScore::RoundAnchors round = ImitationScore::ComputeRoundAnchors(targets, PrintProgress);
    round.lengths = lengths;
    out.sliceCount = int(slices.size());
    for (const auto& [index, path] : solves) {
        std::vector<float> solve;
        if (!ReadClipStart(path, solve, nullptr, error)) return false;
        out.slices.push_back(ImitationScore::ScoreSolve(round, index, solve));
    }
    out.total = ImitationScore::Total(round, out.slices);
    return true;
}

void AddScoreCommand(CommandLine& line) {
    // Shared with the lambda below, which keeps the options alive after this function returns.
    auto o = std::make_shared<ScoreOptions>();
    Command& command =
        line.Add("score", "DIR", "Score each solve of DIR against its slice (0 to 100, 0 to 3 stars)")
            .Operand("DIR", o->dir, "Folder of an analysis (analyze --out) with solves")
            .Flag("--json", o->json, "Print the scores as one JSON object")
            .Run([o] { return RunScore(*o); });
    AddPictureOptions(command, o->picture, "the slices with their stars");
}

int RunScore(const ScoreOptions& o) {
    RoundScores r;
    std::string error;
    PictureTarget picture;
    // Before the scoring, so that a bad picture option fails without any audio being read.
    if (!ResolvePictureTarget(o.picture, o.dir, picture, error)) {
        std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
        return kExitBadInput;
    }
    // A named object, so it lives through the scoring and the drawing until the function returns.
    const PictureWarmUp warmUp(picture);
    if (!ScoreRound(o.dir, r, error)) {
        std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
        return kExitBadInput;
    }
    if (o.json) {
        nlohmann::ordered_json j;
        // Set explicitly so that a round without solves prints [] and not null.
        j["slices"] = nlohmann::ordered_json::array();
        for (const ImitationScore::SliceScore& s : r.slices)
            j["slices"].push_back({{"index", s.index}, {"score", Rounded(s.score)}, {"stars", s.stars}});
        j["total"] = {{"score", Rounded(r.total.score)}, {"stars", r.total.stars}};
        std::printf("%s\n", j.dump().c_str());
        // The scores are already printed, so a picture that fails changes only the exit status and
        // adds an error line.
        return WriteScorePicture(o, r, picture);
    }
    // Walks the slices and the shorter list of scores together. With solves 0 and 2 of three
    // slices, i = 1 finds index 2 waiting and prints "no solve"; `next` stays put until i = 2
    // takes it.
    size_t next = 0;
    for (int i = 0; i < r.sliceCount; ++i) {
        if (next >= r.slices.size() || r.slices[next].index != i) {
            std::printf("slice %2d: no solve\n", i);
            continue;
        }
        const ImitationScore::SliceScore& s = r.slices[next++];
        std::printf("slice %2d: %5.1f, %d star%s%s\n", i, Rounded(s.score), s.stars, s.stars == 1 ? "" : "s",
                    s.silent ? " (silent: nothing to compare)" : "");
    }
    std::printf("total:    %5.1f, %d star%s (%d of %d slices solved)\n", Rounded(r.total.score),
                r.total.stars, r.total.stars == 1 ? "" : "s", r.total.scoredSlices, r.sliceCount);
    return WriteScorePicture(o, r, picture);
}

}  // namespace cli
