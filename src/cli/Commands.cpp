// Sections, in order: small helpers (failure and refusal lines, numbers); checks of --out folders and
// files and of a round folder (what the tool may write into); staging a round's files; the three commands
// (RunAnalyze, RunSolve, RunAssemble); their options on the command line; the limits and exit-status
// text of `help`; MakeToolCommandLine, which puts them together.
#include "cli/Commands.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "cli/Analysis.h"
#include "cli/CommandLine.h"
#include "cli/OutputFile.h"
#include "cli/Picture.h"
#include "cli/ScoreCommand.h"
#include "dsp/RoundProcessing.h"
#include "platform/AudioFile.h"
#include "platform/Log.h"
#include "util/Version.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

int Fail(const std::string& line) {
    std::fprintf(stderr, "talomir-cli: %s\n", line.c_str());
    return kExitBadInput;
}

// The game's start-up values: 22050 Hz, 0.1-s envelope windows, 1.5-s slices, no normalising. A command
// puts its options over them.
ProcessingParams GameParams() {
    return ProcessingParams{};
}

double Sec(int samples) {
    return double(samples) / kRate;
}

int Refused(const std::string& path, const char* what, const std::string& message) {
    std::fprintf(stderr, "talomir-cli: %s: %s refused: %s\n", path.c_str(), what, message.c_str());
    return kExitRefused;
}

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The folder of --out can be written before any work starts: it is a folder already, or the nearest
// folder above it that exists can take a new one. Nothing is made here (a refused recording writes
// nothing, not even an empty folder).
bool CheckOutDir(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "--out needs a folder name";
        return false;
    }
    std::error_code ec;
    fs::path named = fs::absolute(fs::path(name), ec);
    if (ec) named = name;
    for (fs::path at = named;;) {
        const fs::file_status st = fs::status(at, ec);
        if (fs::exists(st)) {
            if (!fs::is_directory(st)) {
                error = at == named
                            ? name + " is not a folder"
                            : "cannot make the folder " + name + ": " + at.string() + " is not a folder";
                return false;
            }
            if (::access(at.c_str(), W_OK | X_OK) != 0) {
                error = "cannot write in " + at.string() + ": " + std::strerror(errno);
                return false;
            }
            return true;
        }
        if (!at.has_parent_path() || at.parent_path() == at) break;
        at = at.parent_path();
    }
    error = "cannot make the folder " + name;
    return false;
}

// --out of assemble: a .wav file in a folder that exists.
bool CheckOutFile(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "--out needs a file name";
        return false;
    }
    const fs::path path = name;
    const std::string ext = path.extension().string();
    if (strcasecmp(ext.c_str(), ".wav") != 0) {
        error = "--out must name a .wav file (the final solve is written as 16-bit WAV): " + name;
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        error = name + " is a folder, not a file";
        return false;
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec)) {
        error = "no folder " + parent.string() + " for " + name;
        return false;
    }
    return true;
}

void PrintSummary(const AnalyzeOptions& o, const OriginalResult& r) {
    std::printf("%s: %.2f s (%d samples at %d Hz)\n", o.phrase.c_str(), Sec(r.recordedSamples),
                r.recordedSamples, kRate);
    if (r.spectreThreshold) std::printf("threshold: %.6g\n", double(*r.spectreThreshold));
    if (r.trim) {
        // The trim is found in the reversed recording; in the phrase's own time the kept part runs from
        // (length - end) to (length - start).
        const TrimInfo& t = *r.trim;
        std::printf("trimmed: %.2f s to %.2f s of the phrase (%.2f s, %d envelope windows)\n",
                    Sec(r.recordedSamples - t.endSample), Sec(r.recordedSamples - t.startSample),
                    Sec(t.lengthSample), t.lengthSegment);
    }
    if (!r.ok()) return;
    std::printf("slices: %zu (in play order: slice 0 is the end of the phrase, reversed)\n",
                r.list_trimInfo.size());
    for (size_t i = 0; i < r.list_trimInfo.size(); ++i) {
        const TrimInfo& t = r.list_trimInfo[i];
        std::printf("  slice %2zu: %7.3f s to %7.3f s, %6.3f s", i, Sec(t.sliceFrom), Sec(t.sliceTo),
                    Sec(t.sliceTo - t.sliceFrom));
        if (t.pauseRight > 0) std::printf(", pause after %.3f s", Sec(t.pauseRight));
        std::printf("\n");
    }
}

// Makes the folder and those above it that are missing; `made` gets the ones made, outermost first.
bool PrepareDir(const fs::path& dir, std::vector<fs::path>& made, std::string& error) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    for (fs::path at = fs::absolute(dir, ec); !ec && !at.empty() && !fs::exists(at, ec);
         at = at.parent_path()) {
        made.insert(made.begin(), at);
        if (at.parent_path() == at) break;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool PrepareDir(const fs::path& dir, std::string& error) {
    std::vector<fs::path> made;
    return PrepareDir(dir, made, error);
}

// analyze --out writes only into a folder that is new, empty or holds a round of this tool (an
// analysis.json it reads); a folder of other files is not its to replace. Temporaries of its own runs do
// not count.
bool CheckRoundFolder(const std::string& name, std::string& error) {
    std::error_code ec;
    const fs::path dir = name;
    if (!fs::is_directory(dir, ec)) return true;
    bool empty = true;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!IsTemporaryName(entry.path().filename().string())) {
            empty = false;
            break;
        }
    }
    if (ec) {
        error = "cannot read the folder " + name + ": " + ec.message();
        return false;
    }
    if (empty) return true;
    std::vector<TrimInfo> slices;
    std::string why;
    if (LoadSlices(dir, slices, why)) return true;
    const bool hasAnalysis = fs::symlink_status(dir / "analysis.json", ec).type() != fs::file_type::not_found;
    // A run killed while it put its round in place has removed the old analysis and not yet renamed its
    // own: the staged one shows the folder is the tool's.
    if (!hasAnalysis)
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".analysis.json.tmp-", 0) == 0 && IsTemporaryName(name)) return true;
        }
    error = name + " holds files that are not a round of talomir-cli (" +
            (hasAnalysis ? "its analysis.json is not one of the tool's" : "no analysis.json") +
            "); --out takes a new or empty folder, or one of the tool's rounds";
    return false;
}

// "slice_NN.wav" or "solve_NN.wav" with two or more digits.
bool IsNumberedRoundFile(const std::string& name) {
    for (const char* stem : {"slice_", "solve_"}) {
        const std::string prefix = stem;
        if (name.size() < prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - 4, 4, ".wav") != 0) continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() >= 2 && digits.find_first_not_of("0123456789") == std::string::npos) return true;
    }
    return false;
}

// Slices and solves of an earlier analysis in the same folder would not match the new one.
std::vector<fs::path> StaleRoundFiles(const fs::path& dir) {
    std::vector<fs::path> stale;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec) && IsNumberedRoundFile(entry.path().filename().string()))
            stale.push_back(entry.path());
    }
    return stale;
}

// Whether two names lead to one file (which need not exist yet).
bool SamePath(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    const fs::path x = fs::weakly_canonical(a, ec1), y = fs::weakly_canonical(b, ec2);
    return ec1 || ec2 ? a.lexically_normal() == b.lexically_normal() : x == y;
}

// The picture of a refused recording, with the reason on it; false after saying why on standard error.
bool WriteRefusalPicture(const AnalyzeOptions& o, const OriginalResult& r, const PictureTarget& target) {
    std::vector<float> raw;
    std::string error;
    bool ok = ReadAudioFileMono(o.phrase, kRate, raw, error, o.longestInputSeconds) &&
              (!o.outDir || PrepareDir(*o.outDir, error));
    if (ok) {
        ok = WriteRoundPicture(AnalysisPicture(o.phrase, r, raw), target, error);
    }
    if (!ok) std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
    return ok;
}

}  // namespace

int RunAnalyze(const AnalyzeOptions& o) {
    if (!std::isfinite(o.segmentLength) || o.segmentLength <= kShortestSegmentLength ||
        o.segmentLength > kLongestSegmentLength)
        return Fail("--segment-length must be more than 0.5 and at most 30 seconds");
    std::string error;
    if (o.outDir && (!CheckOutDir(*o.outDir, error) || !CheckRoundFolder(*o.outDir, error)))
        return Fail(error);
    PictureTarget picture;
    if (!ResolvePictureTarget(o.picture, o.outDir.value_or(""), picture, error)) return Fail(error);
    const PictureWarmUp warmUp(picture);
    std::vector<float> raw;
    if (!ReadAudioFileMono(o.phrase, kRate, raw, error, o.longestInputSeconds)) return Fail(error);
    Log::Info("Read " + o.phrase + ": " + std::to_string(raw.size()) + " samples at " +
              std::to_string(kRate) + " Hz");

    ProcessingParams params = GameParams();
    params.segmentLength = o.segmentLength;
    params.normalizeVolume = o.normalize;
    const float duration = float(double(raw.size()) / kRate);
    // The tool writes its files from samples: it needs neither the detection copy nor any clip.
    const OriginalResult r = ProcessOriginal(std::move(raw), duration, params,
                                             OriginalOutputs{.detection = false, .clips = false});
    const Json analysis = AnalysisToJson(r);

    auto print = [&] {
        if (o.json)
            std::printf("%s\n", analysis.dump().c_str());
        else
            PrintSummary(o, r);
    };
    if (!r.ok()) {
        print();
        const int status = Refused(o.phrase, "recording", RefusalMessage(r));
        // The picture of a refusal shows why, over the recording (read again: the processing took it).
        if (picture.wanted && WriteRefusalPicture(o, r, picture) && !o.json)
            std::printf("picture: %s\n", picture.path.string().c_str());
        return status;
    }
    Log::Info("Processed " + o.phrase + ": " + std::to_string(r.list_trimInfo.size()) + " slices");
    if (!o.outDir) {
        if (picture.wanted && !WriteRoundPicture(AnalysisPicture(o.phrase, r, {}), picture, error))
            return Fail(error);
        print();
        if (picture.wanted && !o.json) std::printf("picture: %s\n", picture.path.string().c_str());
        if (!FlushStandardOutput(error)) return Fail(error);
        return kExitOk;
    }

    // The new round is written beside the old one, every file under its temporary name, and put in place
    // only once all of it is written: a failure (a full disk) leaves the folder as it was. The files are
    // written on a few threads, the picture (it takes longest) and original.wav (the largest) first.
    const fs::path dir = *o.outDir;
    std::vector<fs::path> madeDirs;
    if (!PrepareDir(dir, madeDirs, error)) return Fail(error);
    RemoveStaleTemporaries(dir);
    std::vector<fs::path> staged;
    std::vector<FileTask> tasks;
    std::vector<uint8_t> png;
    if (picture.wanted) {
        staged.push_back(picture.path);
        tasks.emplace_back([&](std::string& e) {
            return DrawRoundPicture(AnalysisPicture(o.phrase, r, {}), picture, png, e) &&
                   StageFile(picture.path, png, e);
        });
    }
    // The forward original: the trimmed original the processing keeps, read backwards.
    staged.push_back(dir / "original.wav");
    tasks.emplace_back(
        [path = staged.back(), &r](std::string& e) { return StageReversedWav(path, r.trimmedOriginal, e); });
    const int count = int(r.list_trimInfo.size());
    for (int i = 0; i < count; ++i) {
        // The slice's samples are its clip's content, as the game plays it.
        staged.push_back(dir / NumberedName("slice", i, count));
        tasks.emplace_back([path = staged.back(), samples = &r.list_trimInfo[size_t(i)].samples](
                               std::string& e) { return StageWav(path, *samples, e); });
    }
    const fs::path analysisPath = dir / "analysis.json";
    tasks.emplace_back([&](std::string& e) { return StageFile(analysisPath, analysis.dump(2) + "\n", e); });
    auto giveUp = [&](const std::string& why) {
        DiscardStagedFiles(staged);
        DiscardStagedFiles(std::span(&analysisPath, 1));
        // Folders made for this run go too (each only if empty).
        std::error_code ignored;
        for (auto it = madeDirs.rbegin(); it != madeDirs.rend(); ++it) fs::remove(*it, ignored);
        return Fail(why);
    };
    if (!RunFileTasks(tasks, error)) return giveUp(error);
    // What the run says is said before the round is put in place: a standard output that cannot take it
    // (a full disk) fails the run with nothing changed.
    print();
    if (!o.json) std::printf("written: %s\n", o.outDir->c_str());
    if (picture.wanted && !o.json) std::printf("picture: %s\n", picture.path.string().c_str());
    if (!FlushStandardOutput(error)) return giveUp(error);

    // The old analysis goes first: until the new one is in place the folder holds none, so an interrupted
    // run is never mistaken for a finished one. Slices and solves of the earlier round that the new one
    // does not make, and its picture, would not match it: they go too.
    std::vector<fs::path> stale;
    std::unordered_set<std::string> stagedNames;
    for (const fs::path& path : staged) stagedNames.insert(path.native());
    for (const fs::path& path : StaleRoundFiles(dir))
        if (!stagedNames.count(path.native())) stale.push_back(path);
    if (!picture.wanted || !SamePath(picture.path, dir / "round.png")) stale.push_back(dir / "round.png");
    std::error_code ec;
    fs::remove(analysisPath, ec);
    staged.push_back(analysisPath);
    if (!PlaceStagedFiles(staged, stale, error)) return Fail(error);
    Log::Info("Wrote " + std::to_string(staged.size()) + " files into " + dir.string());
    return kExitOk;
}

int RunSolve(const SolveOptions& o) {
    std::vector<TrimInfo> slices;
    std::string error;
    if (!LoadSlices(o.dir, slices, error)) return Fail(error);
    if (o.index < 0 || o.index >= int(slices.size()))
        return Fail("slice index " + std::to_string(o.index) + " is out of range: the analysis has " +
                    std::to_string(slices.size()) + " slices (0 to " + std::to_string(slices.size() - 1) +
                    ")");
    // The game stops the recording of a solve after 10 s; a longer file is taken as that recording, and
    // only those first seconds of it are read.
    AudioFileRead imitation = ReadAudioFileStart(o.imitation, kRate, kLongestSolveSeconds);
    if (!imitation.ok()) return Fail(imitation.error);
    std::vector<float> raw = std::move(imitation.samples);
    if (imitation.cut) {
        const std::string length = imitation.fileSeconds >= 0
                                       ? Fixed(imitation.fileSeconds, 2) + " s long"
                                       : "longer than " + Fixed(kLongestSolveSeconds, 0) + " s";
        std::fprintf(
            stderr,
            "talomir-cli: warning: %s is %s; only its first %g s are used (a solve is at most %g s)\n",
            o.imitation.c_str(), length.c_str(), kLongestSolveSeconds, kLongestSolveSeconds);
    }

    const SolveResult s = ProcessSolve(raw, slices[size_t(o.index)], GameParams());
    if (s.refused != RefuseReason::None) return Refused(o.imitation, "imitation", RefusalMessage(s.refused));
    const int count = int(slices.size());
    const fs::path dir = o.dir;
    const fs::path out = dir / NumberedName("solve", o.index, count);
    RemoveStaleTemporaries(dir);
    if (!WriteWavAtomically(out, s.solveSamples, error)) return Fail(error);
    // A solve of the same slice under the two-digit name of an earlier version would be read no more.
    if (const fs::path old = dir / NumberedName("solve", o.index, 1); old != out) {
        std::error_code ignored;
        fs::remove(old, ignored);
    }
    std::printf("slice %d: solve of %.3f s (%.3f s kept) -> %s\n", o.index, Sec(int(raw.size())),
                Sec(s.trim.lengthSample), out.string().c_str());
    return kExitOk;
}

int RunAssemble(const AssembleOptions& o) {
    std::string error;
    if (o.outFile && !CheckOutFile(*o.outFile, error)) return Fail(error);
    PictureTarget picture;
    if (!ResolvePictureTarget(o.picture, o.dir, picture, error)) return Fail(error);
    const PictureWarmUp warmUp(picture);
    std::vector<TrimInfo> slices;
    if (!LoadSlices(o.dir, slices, error)) return Fail(error);

    // The final solve is every solve and every pause: its length is known, and bounded, before it is made.
    const auto longest = size_t(o.longestFinalSeconds * kRate);
    const std::string tooLong = "the final solve would be longer than " +
                                Fixed(o.longestFinalSeconds / 3600, 1) + " hours; the analysis in " + o.dir +
                                " is not one of a real round";
    size_t total = 0;
    for (const TrimInfo& t : slices) total += size_t(std::max(t.pauseRight, 0));
    if (total > longest) return Fail(tooLong);

    const int count = int(slices.size());
    std::vector<AudioClipPtr> clips;
    for (int i = 0; i < count; ++i) {
        const fs::path path = FindNumberedFile(o.dir, "solve", i, count);
        if (path.empty())
            return Fail("slice " + std::to_string(i) +
                        " has no solve: " + (fs::path(o.dir) / NumberedName("solve", i, count)).string() +
                        " is missing (make it with: talomir-cli solve " + o.dir + " " + std::to_string(i) +
                        " IMITATION)");
        std::vector<float> samples;
        // What is left of the final's length bounds each solve read.
        const double left = double(longest - total) / kRate;
        bool longer = false;
        if (!ReadAudioFileMono(path.string(), kRate, samples, error, left, &longer))
            return Fail(longer ? tooLong : error);
        total += samples.size();
        // A solve at another rate may come out of the conversion a few samples longer.
        if (total > longest) return Fail(tooLong);
        clips.push_back(AudioClip::FromSamples("name", std::move(samples), kRate));
    }

    ProcessingParams params = GameParams();
    params.normalizeVolume = o.normalize;
    const uint32_t seed = o.seed ? *o.seed : std::random_device{}();
    const std::vector<float> noise = RecorderSignal::MakePinkNoise(seed);
    const FinalSolveResult f = JoinFinalSolve(clips, slices, noise, params);
    if (!f.ok) return Fail(f.error);
    const fs::path out = o.outFile ? fs::path(*o.outFile) : fs::path(o.dir) / "final.wav";
    // The picture is drawn before anything is written; the final solve and the picture are put in place
    // together, once both are written, so a failure writes neither.
    std::vector<uint8_t> png;
    if (picture.wanted) {
        RoundPicture p;
        std::vector<int64_t> solveLengths;
        for (const AudioClipPtr& clip : clips) solveLengths.push_back(clip->samples());
        if (!FolderPicture(o.dir, p, error)) return Fail(error);
        AddFinalStrip(p, f.samples, solveLengths, slices);
        if (!DrawRoundPicture(p, picture, png, error)) return Fail(error);
    }
    RemoveStaleTemporaries(out.has_parent_path() ? out.parent_path() : fs::path("."));
    std::vector<fs::path> staged{out};
    if (picture.wanted) staged.push_back(picture.path);
    const bool written =
        StageWav(out, f.samples, error) && (!picture.wanted || StageFile(picture.path, png, error));
    std::printf("final solve: %.3f s from %zu solves -> %s\n", Sec(int(f.samples.size())), slices.size(),
                out.string().c_str());
    if (picture.wanted) std::printf("picture: %s\n", picture.path.string().c_str());
    if (!written || !FlushStandardOutput(error) || !PlaceStagedFiles(staged, {}, error)) {
        DiscardStagedFiles(staged);
        return Fail(error);
    }
    return kExitOk;
}

void AddPictureOptions(Command& command, PictureOptions& o, const char* what) {
    command
        .OptionalValue("--picture", "FILE.png", o.file,
                       std::string("Also draw ") + what + " as a PNG: DIR/round.png, or FILE.png")
        .Value("--picture-size", "WxH", o.size, "Size of the picture, WIDTHxHEIGHT (default 1600x500)");
}

void AddAnalyzeCommand(CommandLine& line) {
    auto o = std::make_shared<AnalyzeOptions>();
    Command& command =
        line.Add("analyze", "PHRASE", "Process PHRASE as the original of a round: reverse, trim and slice it")
            .Operand("PHRASE", o->phrase, "Audio file (any format libsndfile reads)")
            .Value("--segment-length", "S", o->segmentLength,
                   "Target slice length in seconds, more than 0.5 and at most 30 (default 1.5)")
            .Flag("--normalize", o->normalize, "Peak-normalise the recording before slicing")
            .Flag("--json", o->json, "Print the analysis as one JSON object")
            .Value("--out", "DIR", o->outDir,
                   "Write original.wav, slice_NN.wav and analysis.json into this folder")
            .Run([o] { return RunAnalyze(*o); });
    AddPictureOptions(command, o->picture, "the slices, pauses and envelope");
}

void AddSolveCommand(CommandLine& line) {
    auto o = std::make_shared<SolveOptions>();
    line.Add("solve", "DIR INDEX IMITATION", "Process IMITATION as the solve of slice INDEX of DIR")
        .Operand("DIR", o->dir, "Folder of an analysis (analyze --out)")
        .Operand("INDEX", o->index, "Slice number, from 0")
        .Operand("IMITATION", o->imitation, "Audio file of the imitation (its first 10 s are used)")
        .Run([o] { return RunSolve(*o); });
}

void AddAssembleCommand(CommandLine& line) {
    auto o = std::make_shared<AssembleOptions>();
    Command& command =
        line.Add("assemble", "DIR", "Join the solves of DIR into the final solve (DIR/final.wav)")
            .Operand("DIR", o->dir, "Folder of an analysis with a solve for every slice")
            .Flag("--normalize", o->normalize, "Peak-normalise the joined solves")
            .Value("--seed", "N", o->seed, "Seed of the comfort noise (reproducible output)")
            .Value("--out", "FILE", o->outFile,
                   "Write the final solve to this .wav file instead of DIR/final.wav")
            .Run([o] { return RunAssemble(*o); });
    AddPictureOptions(command, o->picture, "the final solve under the original");
}

std::string LimitsAndExitStatusText() {
    char text[1800];
    std::snprintf(
        text, sizeof text,
        "Limits:\n"
        "  slice length          more than %g s and at most %g s (--segment-length, default 1.5 s)\n"
        "  shortest phrase       the slice length less 0.5 s (1 s with the default slice length)\n"
        "  longest solve         %g s: a longer imitation is cut to its first %g s, with a warning\n"
        "  audio files           any format libsndfile reads, %d to %d Hz, at most %g hour; several\n"
        "                        channels are averaged, other rates converted to %d Hz\n"
        "  final solve           at most %g hours\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  bad input or command line, or a failed write (a full disk, a standard output that\n"
        "     takes nothing): one line on standard error, nothing written\n"
        "  2  the recording or the imitation was refused (too short, silent or nothing usable):\n"
        "     one line on standard error saying why, nothing written\n"
        "Every file is written under a temporary name and renamed into place once all of a run's\n"
        "files are written. analyze --out writes only into a new or empty folder or one of its own\n"
        "rounds.\n",
        double(kShortestSegmentLength), double(kLongestSegmentLength), kLongestSolveSeconds,
        kLongestSolveSeconds, kLowestAudioFileRate, kHighestAudioFileRate, kLongestInputSeconds / 3600, kRate,
        kLongestFinalSeconds / 3600);
    return text;
}

std::unique_ptr<CommandLine> MakeToolCommandLine(bool& verbose) {
    auto line = std::make_unique<CommandLine>(
        "talomir-cli", "talomir-cli: the reverse-singing game's processing on audio files",
        std::string("talomir-cli ") + TalomirVersion());
    line->Global().Flag("--verbose", verbose, "Print the processing's log lines on standard error");
    AddAnalyzeCommand(*line);
    AddSolveCommand(*line);
    AddAssembleCommand(*line);
    AddScoreCommand(*line);
    line->Footer(LimitsAndExitStatusText());
    return line;
}

}  // namespace cli
