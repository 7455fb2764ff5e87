#include "cli/Commands.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "cli/Analysis.h"
#include "cli/OutputFile.h"
#include "cli/Picture.h"
#include "dsp/RoundProcessing.h"
#include "platform/AudioFile.h"
#include "recording/Globals.h"
#include "recording/Settings.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

constexpr int kRate = 22050;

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

const char* RefusalText(int error) {
    return error == kRoundErrorSilent ? "silent: check the microphone"
                                      : "too short, or nothing usable was found";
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
    bool ok =
        ReadAudioFileMono(o.phrase, kRate, raw, error) && (o.outDir.empty() || PrepareDir(o.outDir, error));
    if (ok) {
        ok = WriteRoundPicture(AnalysisPicture(o.phrase, r, raw), target, error);
    }
    if (!ok) std::fprintf(stderr, "talomir-cli: %s\n", error.c_str());
    return ok;
}

}  // namespace

int RunAnalyze(const AnalyzeOptions& o) {
    if (!std::isfinite(o.segmentLength) || o.segmentLength <= 0.5f || o.segmentLength > 30.f)
        return Fail("--segment-length must be more than 0.5 and at most 30 seconds");
    std::vector<float> raw;
    std::string error;
    PictureTarget picture;
    if (!ResolvePictureTarget(o.picture, o.outDir, picture, error)) return Fail(error);
    const PictureWarmUp warmUp(picture);
    if (!ReadAudioFileMono(o.phrase, kRate, raw, error)) return Fail(error);

    UseGameSettings();
    Settings::segmentLength = o.segmentLength;
    Settings::normalizeVolume = o.normalize;
    const float duration = float(double(raw.size()) / kRate);
    // The tool writes its files from samples: it needs neither the detection copy nor any clip.
    const OriginalResult r =
        ProcessOriginal(std::move(raw), duration, OriginalOutputs{.detection = false, .clips = false});
    const Json analysis = AnalysisToJson(r);

    if (o.json)
        std::printf("%s\n", analysis.dump().c_str());
    else
        PrintSummary(o, r);
    if (!r.ok()) {
        std::fprintf(stderr, "talomir-cli: %s: recording refused (error %d): %s\n", o.phrase.c_str(), r.error,
                     RefusalText(r.error));
        // The picture of a refusal shows why, over the recording (read again: the processing took it).
        if (picture.wanted && WriteRefusalPicture(o, r, picture) && !o.json)
            std::printf("picture: %s\n", picture.path.string().c_str());
        return kExitRefused;
    }
    // The picture is drawn beside the files (the first task: it takes longest); its failure does not
    // stop the analysis from being written.
    std::string pictureError;
    auto pictureTask = [&](std::string&) {
        if (!WriteRoundPicture(AnalysisPicture(o.phrase, r, {}), picture, pictureError) &&
            pictureError.empty())
            pictureError = "cannot write " + picture.path.string();
        return true;
    };

    if (!o.outDir.empty()) {
        const fs::path dir = o.outDir;
        if (!PrepareDir(dir, error)) return Fail(error);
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
        for (size_t i = 0; i < r.list_trimInfo.size(); ++i) {
            // The slice's samples are its clip's content, as the game plays it.
            made.push_back(NumberedName("slice", int(i)));
            tasks.push_back(writeWav(dir / made.back(), &r.list_trimInfo[i].samples));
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
        if (!o.json) std::printf("written: %s\n", dir.string().c_str());
    } else if (picture.wanted) {
        std::string ignored;
        pictureTask(ignored);
    }
    if (!pictureError.empty()) return Fail(pictureError);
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
    std::vector<float> raw;
    if (!ReadAudioFileMono(o.imitation, kRate, raw, error)) return Fail(error);

    UseGameSettings();
    const SolveResult s = ProcessSolve(raw, slices[size_t(o.index)]);
    const fs::path out = fs::path(o.dir) / NumberedName("solve", o.index);
    if (!WriteWavAtomically(out, s.solveSamples, error)) return Fail(error);
    if (s.empty)
        std::fprintf(stderr, "talomir-cli: %s: nothing usable in the imitation; the solve is silent\n",
                     o.imitation.c_str());
    std::printf("slice %d: solve of %.3f s (%.3f s kept) -> %s\n", o.index, Sec(int(raw.size())),
                Sec(s.empty ? 0 : s.trim.lengthSample), out.string().c_str());
    return kExitOk;
}

int RunAssemble(const AssembleOptions& o) {
    std::vector<TrimInfo> slices;
    std::string error;
    PictureTarget picture;
    if (!ResolvePictureTarget(o.picture, o.dir, picture, error)) return Fail(error);
    const PictureWarmUp warmUp(picture);
    if (!LoadSlices(o.dir, slices, error)) return Fail(error);

    std::vector<AudioClipPtr> clips;
    for (size_t i = 0; i < slices.size(); ++i) {
        const fs::path path = fs::path(o.dir) / NumberedName("solve", int(i));
        std::error_code ec;
        if (!fs::exists(path, ec))
            return Fail("slice " + std::to_string(i) + " has no solve: " + path.string() +
                        " is missing (make it with: talomir-cli solve " + o.dir + " " + std::to_string(i) +
                        " IMITATION)");
        std::vector<float> samples;
        if (!ReadAudioFileMono(path.string(), kRate, samples, error)) return Fail(error);
        clips.push_back(AudioClip::FromSamples("name", samples, kRate));
    }

    UseGameSettings();
    Settings::normalizeVolume = o.normalize;
    const uint32_t seed = o.seed ? *o.seed : std::random_device{}();
    const std::vector<float> noise = RecorderSignal::MakePinkNoise(seed);
    const FinalSolveResult f = JoinFinalSolve(clips, slices, noise);
    if (!f.ok) return Fail(f.error);
    const fs::path out = o.outFile.empty() ? fs::path(o.dir) / "final.wav" : fs::path(o.outFile);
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

}  // namespace cli
