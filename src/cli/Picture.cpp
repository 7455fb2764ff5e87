#include "cli/Picture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cli/Analysis.h"
#include "cli/Limits.h"
#include "cli/OutputFile.h"
#include "cli/picture/PictureLayout.h"
#include "cli/picture/PictureModule.h"
#include "platform/AudioFile.h"
#include "platform/JobRunner.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

constexpr uint32_t kCyan = 0x38E1FF, kPink = 0xFF4FA3;
constexpr const char* kModuleName = "libtalomir-picture.so";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The envelope of an analysis folder has a value per window of the game's start-up values.
constexpr int kWindowSamples = ProcessingParams{}.samplesWindowSize;

std::string Seconds(double samples) {
    char text[32];
    // The count arrives as a double, so the division keeps its fraction: 33075 samples at 22050 Hz
    // give "1.50 s".
    std::snprintf(text, sizeof text, "%.2f s", samples / kRate);
    return text;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "1600x500" (or with a capital X); false unless both numbers are whole and in range.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    // Refuses a text without a separator, or with nothing before or after it. A second separator,
    // as in "1x2x3", ends up in the second number and fails the digit test there.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& digits, int& out) {
        // At most six digits, so the largest value is 999999 and std::stoi can neither overflow
        // nor throw.
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        out = std::stoi(digits);
        return true;
    };
    // The numbers are stored before the range is checked, so width and height may already have
    // changed when this returns false.
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height) &&
           width >= picture::kMinWidth && width <= picture::kMaxWidth && height >= picture::kMinHeight &&
           height <= picture::kMaxHeight;
}

bool EndsWithPng(const std::string& name) {
    // Five characters are the least: one for the name and four for the extension, so ".png" alone
    // is refused.
    if (name.size() < 5) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// The groups of touching slices and the pauses between them, counted for the title.
size_t PauseCount(std::span<const TrimInfo> slices) {
    size_t pauses = 0;
    // A pause is counted where a slice does not begin exactly at the end of the one before. Slices
    // 0-100, 100-200 and 250-300 have one pause; an empty list or a single slice has none.
    for (size_t i = 1; i < slices.size(); ++i) pauses += slices[i].sliceFrom != slices[i - 1].sliceTo;
    return pauses;
}

std::vector<PictureSlice> SlicesOf(std::span<const TrimInfo> slices) {
    std::vector<PictureSlice> out;
    out.reserve(slices.size());
    // Slices start without stars (-1); SetSliceStars fills them in later when scores are known.
    for (const TrimInfo& t : slices) out.push_back({t.sliceFrom, t.sliceTo, -1});
    return out;
}

std::string RefusalText(const OriginalResult& r, size_t rawSamples) {
    char detail[200];
    switch (r.refused) {
        case RefuseReason::TooShort: {
            const double least = ShortestOriginalSeconds(r.params);
            std::snprintf(detail, sizeof detail,
                          "%.2f s recorded; a phrase needs at least %.2f s (slices of %.1f s).",
                          double(rawSamples) / kRate, least, double(r.params.segmentLength));
            return std::string("Refused: too short\n") + detail;
        }
        case RefuseReason::Silent:
            return "Refused: silent\nNo sample reaches 0.0001. Check the microphone.";
        case RefuseReason::NothingUsable:
        case RefuseReason::None:
            break;
    }
    if (r.spectreThreshold)
        std::snprintf(detail, sizeof detail,
                      "Nothing stands above the silence threshold (%.2g) long enough to keep.",
                      double(*r.spectreThreshold));
    else
        std::snprintf(detail, sizeof detail,
                      "Nothing stands above the silence threshold long enough to keep.");
    return std::string("Refused: nothing usable\n") + detail;
}

// The length of the well-formed UTF-8 sequence at the start of `text` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0u; };
    const unsigned c = byte(0);
    const auto continuation = [&](size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return byte(1) >= lo && byte(1) <= hi && continuation(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= lo && byte(1) <= hi && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The module, loaded and prepared once per process (a second caller waits for the first). Its absolute path
// is built from the executable's own, so no library search path can put another file in its place.
TalomirDrawRoundPictureFn LoadModule(std::string& error, int width = picture::kDefaultWidth,
                                     int height = picture::kDefaultHeight) {
    // A failed load also uses up the flag: it is not tried again, and later callers get the same
    // loadError. The module is never closed, so the function pointer stays valid for the rest of
    // the process.
    static std::once_flag once;
    static TalomirDrawRoundPictureFn draw = nullptr;
    static std::string loadError;
    std::call_once(once, [width, height] {
        std::error_code ec;
        std::vector<fs::path> candidates;
        // A variable that is set but empty counts as not set. The candidates are tried in the
        // order they are added, so a file named here comes before the installed ones.
        if (const char* chosen = std::getenv("TALOMIR_PICTURE_MODULE"); chosen && *chosen)
            candidates.push_back(fs::absolute(chosen, ec));
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            const fs::path here = exe.parent_path();
            candidates.push_back(here / kModuleName);
            // For an executable /opt/bin/tool the candidates are the module in /opt/bin and then
            // the one in /opt/lib/talomir.
            candidates.push_back(here.parent_path() / "lib" / "talomir" / kModuleName);
        }
        std::string tried;
        for (const fs::path& candidate : candidates) {
            // Only a file that does not exist lets the search go on. One that exists but cannot be
            // loaded, or lacks an entry point, ends it with its own error, so a broken module is
            // reported instead of being passed over.
            if (!fs::exists(candidate, ec)) {
                tried += (tried.empty() ? "" : ", ") + candidate.string();
                continue;
            }
            // RTLD_NOW resolves the module's functions here, so an absent dependency shows up as a
            // load error and not in the middle of a drawing. RTLD_LOCAL keeps its symbols out of
            // the lookups of libraries loaded later.
            void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* why = dlerror();
                loadError = "cannot load the picture module " + candidate.string() + ": " + (why ? why : "?");
                return;
            }
            draw = reinterpret_cast<TalomirDrawRoundPictureFn>(dlsym(module, TALOMIR_PICTURE_ENTRY));
            auto prepare =
                reinterpret_cast<TalomirPrepareRoundPictureFn>(dlsym(module, TALOMIR_PICTURE_PREPARE));
            if (!draw || !prepare) {
                // With only the prepare function absent, draw is already set; it must go back to
                // null, since the test after call_once takes a non-null draw for success.
                draw = nullptr;
                loadError = candidate.string() + " is not the picture module of this tool";
                return;
            }
            // The size is that of the caller that got here first; the sizes passed by later
            // callers have no effect.
            prepare(kFontFile, kBoldFontFile, width, height);
            return;
        }
        loadError =
            "the picture module " + std::string(kModuleName) + " is missing (looked for " + tried + ")";
    });
    if (!draw) error = loadError;
    return draw;
}

}  // namespace

PictureWarmUp::PictureWarmUp(const PictureTarget& target) {
    if (!target.wanted) return;
    loader_ = JobRunner::Shared().Submit([width = target.width, height = target.height] {
        std::string ignored;
        LoadModule(ignored, width, height);
    });
}

// A loading that has not started yet never will (the first picture loads the module itself); one that
// runs is waited for.
PictureWarmUp::~PictureWarmUp() = default;

bool ResolvePictureTarget(const PictureOptions& o, const std::string& defaultDir, PictureTarget& target,
                          std::string& error) {
    target = {};
    if (!o.file) {
        if (!o.size.empty()) {
            error = "--picture-size needs --picture";
            return false;
        }
        return true;
    }
    if (!o.size.empty() && !ParseSize(o.size, target.width, target.height)) {
        error = "--picture-size takes WIDTHxHEIGHT, from " + std::to_string(picture::kMinWidth) + "x" +
                std::to_string(picture::kMinHeight) + " to " + std::to_string(picture::kMaxWidth) + "x" +
                std::to_string(picture::kMaxHeight) + " (got '" + o.size + "')";
        return false;
    }
    if (o.file->empty()) {
        if (defaultDir.empty()) {
            error =
                "--picture without a file name writes round.png into the --out folder: give --out DIR or "
                "--picture FILE.png";
            return false;
        }
        target.path = fs::path(defaultDir) / "round.png";
    } else {
        // A name that is not a PNG is most likely a word meant for something else (an input file taken as
        // the picture's name): refused rather than overwritten.
        if (!EndsWithPng(*o.file)) {
            error = "--picture takes the name of a .png file (got '" + *o.file + "')";
            return false;
        }
        target.path = *o.file;
    }
    // The picture's place is checked before any work: a run that cannot write it writes nothing.
    std::error_code ec;
    const fs::path folder = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
    if (fs::is_directory(target.path, ec)) {
        error = "--picture names a folder: " + target.path.string();
        return false;
    }
    const fs::file_status st = fs::status(folder, ec);
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) {
            error = "no folder " + folder.string() + " for the picture " + target.path.string();
            return false;
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write the picture " + target.path.string() + ": " + std::strerror(errno);
            return false;
        }
    } else if (auto normal = [](const fs::path& d) { return (d / "x").lexically_normal().parent_path(); };
               defaultDir.empty() || normal(defaultDir) != normal(folder)) {
        // Only the command's own folder (the one analyze --out makes) may be missing yet.
        error = "no folder " + folder.string() + " for the picture " + target.path.string();
        return false;
    }
    target.wanted = true;
    return true;
}

RoundPicture AnalysisPicture(const std::string& phrase, const OriginalResult& r, std::span<const float> raw) {
    RoundPicture p;
    const std::string name = fs::path(phrase).filename().string();
    PictureStrip strip;
    strip.colour = kCyan;
    strip.threshold = r.spectreThreshold;
    strip.windowSamples = r.params.samplesWindowSize;
    if (r.ok()) {
        const size_t slices = r.list_trimInfo.size();
        const size_t pauses = PauseCount(r.list_trimInfo);
        p.title = name + "  ·  " + Seconds(r.recordedSamples) + " recorded, " +
                  Seconds(double(r.trimmedOriginal.size())) + " kept  ·  " +
                  Plural(slices, "slice", "slices") + "  ·  " + Plural(pauses, "pause", "pauses");
        char sub[200];
        std::snprintf(
            sub, sizeof sub,
            "Reversed and trimmed, as the game cuts it: slice 0 is the end of the phrase. Slices of "
            "about %.1f s, cut at the quietest windows.",
            double(r.params.segmentLength));
        p.subtitle = sub;
        strip.caption = "original, reversed";
        strip.samples = r.trimmedOriginal;
        strip.envelope = r.volumeSegments;
        strip.slices = SlicesOf(r.list_trimInfo);
        strip.shadeGroups = true;
    } else {
        p.title = name + "  ·  " + Seconds(double(raw.size())) + " recorded  ·  refused";
        p.subtitle = "The recording as read, reversed as the game would cut it.";
        p.refusal = RefusalText(r, raw.size());
        strip.caption = "recording, reversed";
        strip.samples = raw;
        strip.reversed = true;
        // The envelope of the whole reversed recording, when the refusal came after it was made.
        if (r.volumeSegments.size() == raw.size() / size_t(strip.windowSamples))
            strip.envelope = r.volumeSegments;
    }
    p.strips.push_back(std::move(strip));
    return p;
}

bool FolderPicture(const fs::path& dir, RoundPicture& p, std::string& error,
                   std::vector<TrimInfo>* slicesOut) {
    // The envelope has a value per window of the original, which is at most the longest phrase the tool
    // reads: values past that are no analysis's, and the picture would not show them.
    AnalysisRecord record;
    const auto windows = size_t(kLongestInputSeconds * kRate) / size_t(std::max(kWindowSamples, 1)) + 2;
    if (!LoadAnalysis(dir, record, error, windows)) return false;
    auto original = std::make_shared<std::vector<float>>();
    if (!ReadAudioFileMono((dir / "original.wav").string(), kRate, *original, error)) return false;
    const std::vector<TrimInfo>& slices = record.slices;

    PictureStrip strip;
    strip.caption = "original, reversed";
    strip.colour = kCyan;
    strip.keep = original;
    strip.samples = *original;
    strip.reversed = true;  // original.wav holds the phrase forwards
    strip.envelope = std::move(record.envelope);
    strip.threshold = record.threshold;
    strip.windowSamples = kWindowSamples;
    strip.slices = SlicesOf(slices);
    strip.shadeGroups = true;

    p = {};
    std::string name = dir.filename().string();
    if (name.empty()) name = dir.parent_path().filename().string();
    p.title = name + "  ·  original " + Seconds(double(original->size())) + "  ·  " +
              Plural(slices.size(), "slice", "slices") + "  ·  " +
              Plural(PauseCount(slices), "pause", "pauses");
    p.subtitle = "The original reversed and trimmed, as the game cuts it: slice 0 is the end of the phrase.";
    p.strips.push_back(std::move(strip));
    if (slicesOut) *slicesOut = std::move(record.slices);
    return true;
}

void SetSliceStars(RoundPicture& p, std::span<const int> stars) {
    if (p.strips.empty()) return;
    // The first strip is the original; a final strip is appended behind it and gets no stars.
    // Surplus values are ignored, and slices beyond the list keep what they had. A value of 5
    // becomes 3, and -4 becomes -1.
    std::vector<PictureSlice>& slices = p.strips.front().slices;
    for (size_t i = 0; i < slices.size() && i < stars.size(); ++i)
        slices[i].stars = std::clamp(stars[i], -1, 3);
}

bool WriteFolderPicture(const fs::path& dir, std::span<const int> stars, const PictureTarget& target,
                        std::string& error) {
    RoundPicture p;
    std::vector<TrimInfo> slices;
    if (!FolderPicture(dir, p, error, &slices)) return false;
    SetSliceStars(p, stars);
    // The final solve, when its length is that of the folder's solves and pauses: a final assembled from
    // other solves (one redone since) would not line up with them.
    std::error_code ec;
    if (fs::exists(dir / "final.wav", ec)) {
        std::vector<int64_t> lengths;
        int64_t total = 0;
        for (size_t i = 0; i < slices.size(); ++i) {
            std::vector<float> solve;
            std::string ignored;
            const fs::path path = FindNumberedFile(dir, "solve", int(i), int(slices.size()));
            if (path.empty() || !ReadAudioFileMono(path.string(), kRate, solve, ignored)) break;
            lengths.push_back(int64_t(solve.size()));
            total += int64_t(solve.size()) + std::max(slices[i].pauseRight, 0);
        }
        auto finalSamples = std::make_shared<std::vector<float>>();
        std::string ignored;
        if (lengths.size() == slices.size() &&
            ReadAudioFileMono((dir / "final.wav").string(), kRate, *finalSamples, ignored) &&
            int64_t(finalSamples->size()) == total) {
            AddFinalStrip(p, *finalSamples, lengths, slices);
            p.strips.back().keep = finalSamples;
        }
    }
    p.subtitle = "Stars: how close each solve comes to its slice, from none to three.";
    return WriteRoundPicture(p, target, error);
}

void AddFinalStrip(RoundPicture& p, std::span<const float> finalSamples,
                   std::span<const int64_t> solveLengths, std::span<const TrimInfo> slices) {
    PictureStrip strip;
    strip.caption = "final, reversed like the original: each solve under its slice";
    strip.colour = kPink;
    strip.samples = finalSamples;
    strip.reversed = true;
    // The solves lie in slice order in the joined buffer, the pause of the original after each group.
    int64_t at = 0;
    for (size_t i = 0; i < solveLengths.size(); ++i) {
        strip.slices.push_back({at, at + solveLengths[i], -1});
        // With solves of 22050 and 44100 samples and a pause of 2205 after the first, the ranges
        // are 0-22050 and 24255-68355. The gap between them is what shadeGroups shows as a pause.
        // A negative pause counts as none, and so does a solve without a slice record.
        at += solveLengths[i] + (i < slices.size() ? std::max(slices[i].pauseRight, 0) : 0);
    }
    strip.shadeGroups = true;
    // Appends to the title the picture already has, so this belongs after the original's strip is
    // built and only once per picture.
    p.title += "  ·  final " + Seconds(double(finalSamples.size())) + " from " +
               Plural(solveLengths.size(), "solve", "solves");
    p.subtitle = "The original and its final solve, both reversed as the game cuts the phrase.";
    p.strips.push_back(std::move(strip));
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text.substr(i));
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool WriteRoundPicture(const RoundPicture& p, const PictureTarget& target, std::string& error) {
    std::vector<uint8_t> png;
    return DrawRoundPicture(p, target, png, error) && WriteFileAtomically(target.path, png, error);
}

bool DrawRoundPicture(const RoundPicture& p, const PictureTarget& target, std::vector<uint8_t>& png,
                      std::string& error) {
    const fs::path& path = target.path;
    png.clear();
    const TalomirDrawRoundPictureFn draw = LoadModule(error);
    if (!draw) return false;
    if (p.strips.empty() || p.strips.size() > size_t(picture::kMaxStrips)) {
        error = "a picture has 1 to " + std::to_string(picture::kMaxStrips) + " strips";
        return false;
    }
    // The drawing takes UTF-8 only, and a file or folder name need not be: its bad bytes are replaced.
    const std::string title = ValidUtf8(p.title), subtitle = ValidUtf8(p.subtitle),
                      refusal = ValidUtf8(p.refusal);
    std::vector<std::string> captions;
    for (const PictureStrip& s : p.strips) captions.push_back(ValidUtf8(s.caption));
    std::vector<std::vector<TalomirPictureSlice>> slices(p.strips.size());
    std::vector<TalomirPictureStrip> strips;
    for (size_t i = 0; i < p.strips.size(); ++i) {
        const PictureStrip& s = p.strips[i];
        for (const PictureSlice& slice : s.slices) slices[i].push_back({slice.from, slice.to, slice.stars});
        TalomirPictureStrip c{};
        c.caption = captions[i].c_str();
        c.colour = s.colour;
        c.samples = s.samples.data();
        c.sampleCount = int64_t(s.samples.size());
        c.reversed = s.reversed;
        c.envelope = s.envelope.data();
        c.envelopeCount = int64_t(s.envelope.size());
        c.windowSamples = s.windowSamples;
        c.hasThreshold = s.threshold.has_value();
        c.threshold = s.threshold.value_or(0.f);
        c.slices = slices[i].data();
        c.sliceCount = int64_t(slices[i].size());
        c.shadeGroups = s.shadeGroups;
        strips.push_back(c);
    }
    TalomirPicture request{};
    request.abi = TALOMIR_PICTURE_ABI;
    request.width = target.width;
    request.height = target.height;
    request.sampleRate = kRate;
    request.title = title.c_str();
    request.subtitle = subtitle.c_str();
    request.refusal = refusal.empty() ? nullptr : refusal.c_str();
    request.fontFile = kFontFile;
    request.boldFontFile = kBoldFontFile;
    request.strips = strips.data();
    request.stripCount = int(strips.size());
    request.write = [](void* context, const uint8_t* data, size_t size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), data, data + size);
        return 1;
    };
    request.writeContext = &png;
    char reason[256] = "";
    if (draw(&request, reason, sizeof reason) != 0) {
        error = "cannot draw " + path.string() + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace cli
