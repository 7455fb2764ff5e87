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
#include <vector>

#include "cli/Analysis.h"
#include "cli/CommandLine.h"
#include "cli/OutputFile.h"
#include "cli/Picture.h"
#include "dsp/RoundProcessing.h"
#include "platform/AudioFile.h"
#include "platform/Log.h"
#include "recording/Globals.h"
#include "recording/Settings.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

int Fail(const std::string& line) {
    std::fprintf(stderr, "talomir-cli: %s\n", line.c_str());
    return kExitBadInput;
}

// The game's start-up values: 22050 Hz, 0.1-s envelope windows, 1.5-s slices, no normalising.
void UseGameSettings() {
    Settings::SetStartupValues();
    Globals::samplesWindowSize = Settings::sampleRate / 10;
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

bool PrepareDir(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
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
    if (o.outDir && !CheckOutDir(*o.outDir, error)) return Fail(error);
    PictureTarget picture;
    if (!ResolvePictureTarget(o.picture, o.outDir.value_or(""), picture, error)) return Fail(error);
    const PictureWarmUp warmUp(picture);
    std::vector<float> raw;
    if (!ReadAudioFileMono(o.phrase, kRate, raw, error, o.longestInputSeconds)) return Fail(error);
    Log::Info("Read " + o.phrase + ": " + std::to_string(raw.size()) + " samples at " +
              std::to_string(kRate) + " Hz");

    UseGameSettings();
    Settings::segmentLength = o.segmentLength;
    Settings::normalizeVolume = o.normalize;
    const float duration = float(double(raw.size()) / kRate);
    // The tool writes its files from samples: it needs neither the detection copy nor any clip.
    const OriginalResult r =
        ProcessOriginal(std::move(raw), duration, OriginalOutputs{.detection = false, .clips = false});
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
    // The picture is drawn beside the files (the first task: it takes longest); its failure does not
    // stop the analysis from being written.
    std::string pictureError;
    auto pictureTask = [&](std::string&) {
        if (!WriteRoundPicture(AnalysisPicture(o.phrase, r, {}), picture, pictureError) &&
            pictureError.empty())
            pictureError = "cannot write " + picture.path.string();
        return true;
    };

    if (o.outDir) {
        const fs::path dir = *o.outDir;
        if (!PrepareDir(dir, error)) return Fail(error);
        RemoveStaleTemporaries(dir);
        // The old analysis goes first: until the new one is in place the folder holds none, so an
        // interrupted run is never mistaken for a finished one.
        std::error_code ec;
        fs::remove(dir / "analysis.json", ec);
        // Each new file first removes the one of the same name rather than replacing it by the rename:
        // ext4 flushes a file that replaces another one by rename to the disk at once, which would make
        // every analysis into a used folder wait for it. Files of an earlier analysis that the new one
        // does not make are removed beside them. Removing a long phrase's file takes a while (its cached
        // pages are freed), so all of it runs on a few threads, the longest file first.
        auto removeFile = [](fs::path path) {
            return [path = std::move(path)](std::string&) {
                std::error_code ignored;
                fs::remove(path, ignored);
                return true;
            };
        };
        auto writeWav = [](fs::path path, const std::vector<float>* samples) {
            return [path = std::move(path), samples](std::string& e) {
                std::error_code ignored;
                fs::remove(path, ignored);
                return WriteWavAtomically(path, *samples, e);
            };
        };
        std::vector<FileTask> tasks;
        std::vector<std::string> made{"original.wav"};
        if (picture.wanted) tasks.emplace_back(pictureTask);
        // A picture of an earlier analysis would not match this one.
        if (!picture.wanted || !SamePath(picture.path, dir / "round.png"))
            tasks.push_back(removeFile(dir / "round.png"));
        // Writing original.wav, the largest file, takes longest: the old one is moved aside under a hidden
        // name (a quick rename) for another thread to remove, so that the new one starts at once.
        const fs::path oldOriginal = dir / (".original.wav.tmp-" + std::to_string(getpid()) + ".old");
        fs::rename(dir / made.back(), oldOriginal, ec);
        const bool movedAside = !ec;
        tasks.emplace_back([path = dir / made.back(), &r](std::string& e) {
            // The forward original: the trimmed original the processing keeps, read backwards.
            std::error_code ignored;
            fs::remove(path, ignored);
            return WriteReversedWavAtomically(path, r.trimmedOriginal, e);
        });
        if (movedAside) tasks.push_back(removeFile(oldOriginal));
        const int count = int(r.list_trimInfo.size());
        for (int i = 0; i < count; ++i) {
            // The slice's samples are its clip's content, as the game plays it.
            made.push_back(NumberedName("slice", i, count));
            tasks.push_back(writeWav(dir / made.back(), &r.list_trimInfo[size_t(i)].samples));
        }
        // The analysis text is made beside the files too; it is written last, once they are all in place.
        std::string analysisText;
        tasks.push_back([&](std::string&) {
            analysisText = analysis.dump(2) + "\n";
            return true;
        });
        // A file that a task above writes must not be removed beside it.
        for (const fs::path& path : StaleRoundFiles(dir)) {
            if (std::find(made.begin(), made.end(), path.filename().string()) != made.end()) continue;
            tasks.push_back(removeFile(path));
        }
        if (!RunFileTasks(tasks, error)) return Fail(error);
        if (!WriteFileAtomically(dir / "analysis.json", analysisText, error)) return Fail(error);
        Log::Info("Wrote " + std::to_string(made.size() + 1) + " files into " + dir.string());
    } else if (picture.wanted) {
        std::string ignored;
        pictureTask(ignored);
    }
    if (!pictureError.empty()) return Fail(pictureError);
    print();
    if (o.outDir && !o.json) std::printf("written: %s\n", o.outDir->c_str());
    if (picture.wanted && !o.json) std::printf("picture: %s\n", picture.path.string().c_str());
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

    UseGameSettings();
    const SolveResult s = ProcessSolve(raw, slices[size_t(o.index)]);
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

    UseGameSettings();
    Settings::normalizeVolume = o.normalize;
    const uint32_t seed = o.seed ? *o.seed : std::random_device{}();
    const std::vector<float> noise = RecorderSignal::MakePinkNoise(seed);
    const FinalSolveResult f = JoinFinalSolve(clips, slices, noise);
    if (!f.ok) return Fail(f.error);
    const fs::path out = o.outFile ? fs::path(*o.outFile) : fs::path(o.dir) / "final.wav";
    RemoveStaleTemporaries(out.has_parent_path() ? out.parent_path() : fs::path("."));
    if (!WriteWavAtomically(out, f.samples, error)) return Fail(error);
    std::printf("final solve: %.3f s from %zu solves -> %s\n", Sec(int(f.samples.size())), slices.size(),
                out.string().c_str());
    if (picture.wanted) {
        RoundPicture p;
        std::vector<int64_t> solveLengths;
        for (const AudioClipPtr& clip : clips) solveLengths.push_back(clip->samples());
        if (!FolderPicture(o.dir, p, error)) return Fail(error);
        AddFinalStrip(p, f.samples, solveLengths, slices);
        if (!WriteRoundPicture(p, picture, error)) return Fail(error);
        std::printf("picture: %s\n", picture.path.string().c_str());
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
    char text[1400];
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
        "  1  bad input or command line: one line on standard error, nothing written\n"
        "  2  the recording or the imitation was refused (too short, silent or nothing usable):\n"
        "     one line on standard error saying why, nothing written\n"
        "Every file is written under a temporary name and renamed into place.\n",
        double(kShortestSegmentLength), double(kLongestSegmentLength), kLongestSolveSeconds,
        kLongestSolveSeconds, kLowestAudioFileRate, kHighestAudioFileRate, kLongestInputSeconds / 3600, kRate,
        kLongestFinalSeconds / 3600);
    return text;
}

}  // namespace cli
