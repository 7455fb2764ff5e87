/*
 * Writes the outcome of processing one phrase as JSON and reads the slice records back from a
 * saved analysis. AnalysisToJson chooses the member names and LoadSlices asks for the same ones,
 * so the two must change together. On the way back ReadRegularFile bounds the type and size of the
 * file, then GetInt bounds each number before it reaches a TrimInfo; the first failure ends the
 * load with a one-line reason. The naming functions tie a slice index to its audio file, with a
 * width that depends on the number of files.
 */
#include "cli/Analysis.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "cli/Limits.h"
#include "recording/Settings.h"

namespace cli {
namespace {

// Shared by the trim of the whole phrase and by each slice, so both carry the same members.
// LoadSlices requires every one of these keys in a slice: a key renamed only here would make it
// refuse each new analysis.
void PutTrimFields(Json& j, const TrimInfo& t) {
    j["startSample"] = t.startSample;
    j["endSample"] = t.endSample;
    j["lengthSample"] = t.lengthSample;
    j["startSegment"] = t.startSegment;
    j["endSegment"] = t.endSegment;
    j["lengthSegment"] = t.lengthSegment;
    j["leftClippedSamples"] = t.leftClippedSamples;
    j["rightClippedSamples"] = t.rightClippedSamples;
    j["srcSamplesLength"] = t.srcSamplesLength;
}

// Counts by dividing by ten until one digit is left: 100 goes to 10 and then 1, which gives 3.
// Zero and negative values give 1.
int Digits(int value) {
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The width is a minimum, filled with zeros: index 7 at width 2 gives "_07", index 123 at width 2
// still gives "_123". A stem too long for the buffer is cut by snprintf, not written past its end.
std::string Name(const char* stem, int index, int width) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%0*d.wav", stem, width, index);
    return name;
}

// Missing is kept apart from Failed because LoadSlices answers it with the command that makes an
// analysis.
enum class Read { Ok, Missing, Failed };

// The whole text of a regular file of at most `largest` bytes. The type is checked before the open, which
// does not block (a FIFO in the file's place would wait for a writer).
Read ReadRegularFile(const std::filesystem::path& path, long largest, std::string& text, std::string& error) {
    struct stat st {};
    // Neither result sets the error text here; for Failed, LoadSlices sees the empty text and
    // supplies a general one.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Read::Missing : Read::Failed;
    if (!S_ISREG(st.st_mode)) {
        error = path.string() + " is not a regular file";
        return Read::Failed;
    }
    if (st.st_size > largest) {
        error = path.string() + " is too large for an analysis (" + std::to_string(st.st_size) + " bytes)";
        return Read::Failed;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return Read::Failed;
    }
    // The path may name another file by the time it is opened, so the type is checked again on the
    // descriptor that is really read.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        error = path.string() + " is not a regular file";
        return Read::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any data came is no failure; the read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before the descriptor is closed, because close may change
            // errno.
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return Read::Failed;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        // The size seen by stat can be out of date if the file grows meanwhile, so the bytes
        // really read are counted too. The text passes the limit by at most one buffer before the
        // loop gives up.
        if (long(text.size()) > largest) {
            error = path.string() + " is too large for an analysis";
            ::close(fd);
            return Read::Failed;
        }
    }
    ::close(fd);
    return Read::Ok;
}

// The member as an int in [lo, hi]. The range is checked on the JSON number itself: converting it to 32
// bits first would make 4294967396 into 100.
bool GetInt(const Json& object, const char* key, long long lo, long long hi, int& out) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    long long value = 0;
    // The unsigned test comes first because is_number_integer is also true for unsigned numbers.
    // Read as int64_t, 18446744073709551615 would turn into -1 and could pass a range check.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (u > uint64_t(LLONG_MAX)) return false;
        value = (long long)u;
    } else if (it->is_number_integer()) {
        value = it->get<int64_t>();
    } else {
        // Fractions are refused along with strings and null: 3.0 is a floating-point number in
        // JSON, even though its value is whole.
        return false;
    }
    if (value < lo || value > hi) return false;
    out = int(value);
    return true;
}

}  // namespace

// The width follows the largest index, count - 1, and not the count: 100 files end at 99 and keep
// two digits, 101 files end at 100 and get three. A count of 0 is treated as a largest index of 0.
std::string NumberedName(const char* stem, int index, int count) {
    return Name(stem, index, std::max(2, Digits(std::max(count - 1, 0))));
}

// Up to a count of 100 both candidates are the same name; above that the wider name is tried first
// and so wins when both files exist.
std::filesystem::path FindNumberedFile(const std::filesystem::path& dir, const char* stem, int index,
                                       int count) {
    std::error_code ec;
    for (const std::string& name : {NumberedName(stem, index, count), Name(stem, index, 2)}) {
        const std::filesystem::path path = dir / name;
        // The link itself is examined, not its target, so a dangling link counts as found. So does
        // a path whose status cannot be read for a reason other than absence, and the trouble then
        // shows when the file is used.
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
            return path;
    }
    return {};
}

std::string RefusalMessage(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::Silent:
            return "silent (no sample reaches 0.0001; check the microphone)";
        case RefuseReason::NothingUsable:
            return "nothing usable (no speech stands out of the silence)";
        case RefuseReason::TooShort:
            return "too short";
        case RefuseReason::None:
            break;
    }
    return "";
}

// Only a recording that is too short gets figures; the other reasons use the fixed texts. The
// minimum is computed from the current settings, so the same result can be worded differently
// after they change.
std::string RefusalMessage(const OriginalResult& r) {
    if (r.refused != RefuseReason::TooShort) return RefusalMessage(r.refused);
    const double minimum = Settings::segmentLength - Settings::shortClipSearchRange * 0.5;
    char text[96];
    std::snprintf(text, sizeof text, "too short (%.2f s; at least %g s)", double(r.recordedSamples) / kRate,
                  minimum);
    return text;
}

// The JSON type keeps insertion order, so the order of the assignments is the order in the output.
// Values that do not exist are written as null, while "refused" is left out altogether for a good
// recording.
Json AnalysisToJson(const OriginalResult& r) {
    Json j;
    // Null here is what tells LoadSlices that the recording was accepted.
    j["error"] = r.ok() ? Json(nullptr) : Json(r.error);
    if (!r.ok()) {
        Json refused = Json::object();
        refused["reason"] = RefuseReasonKey(r.refused);
        refused["message"] = RefusalMessage(r);
        j["refused"] = refused;
    }
    j["recordedSamples"] = r.recordedSamples;
    j["threshold"] = r.spectreThreshold ? Json(*r.spectreThreshold) : Json(nullptr);
    if (r.trim) {
        Json trim = Json::object();
        PutTrimFields(trim, *r.trim);
        j["trim"] = trim;
    } else {
        j["trim"] = nullptr;
    }
    j["envelope"] = r.volumeSegments;
    // The length of clip_Original; a processing that made no clips has its content as trimmedOriginal.
    if (r.clip_Original)
        j["originalSamples"] = r.clip_Original->samples();
    else
        j["originalSamples"] = r.ok() ? Json(r.trimmedOriginal.size()) : Json(nullptr);
    // Created as an array from the start, so that a result without slices gives [] and not null;
    // LoadSlices can then tell an empty analysis from a foreign file.
    Json slices = Json::array();
    for (const TrimInfo& t : r.list_trimInfo) {
        Json s = Json::object();
        s["sliceFrom"] = t.sliceFrom;
        s["sliceTo"] = t.sliceTo;
        s["sliceCenter"] = t.sliceCenter;
        s["sliceID"] = t.sliceID;
        s["pauseRight"] = t.pauseRight;
        PutTrimFields(s, t);
        // The clip's length is used when there is a clip, else the count of the slice's own
        // samples. LoadSlices does not read this member back.
        s["samples"] = t.clip ? t.clip->samples() : int(t.samples.size());
        slices.push_back(s);
    }
    j["slices"] = slices;
    return j;
}

// The output list is emptied only once the file has proved to be an accepted analysis. After a
// failure in a later record it still holds the records before it, so use it only when the result
// is true. Just the numeric fields are restored; clip and samples stay as in a new TrimInfo.
bool LoadSlices(const std::filesystem::path& dir, std::vector<TrimInfo>& slices, std::string& error) {
    const std::filesystem::path path = dir / "analysis.json";
    std::string text;
    switch (ReadRegularFile(path, kLargestAnalysisBytes, text, error)) {
        case Read::Ok:
            break;
        case Read::Missing:
            error = "no analysis in " + dir.string() + " (make one with: talomir-cli analyze PHRASE --out " +
                    dir.string() + ")";
            return false;
        case Read::Failed:
            if (error.empty()) error = "cannot read " + path.string();
            return false;
    }
    // With exceptions off, text that is not JSON gives a discarded value, which the test below
    // catches. That test's order matters: the iterator is followed only once it is known to point
    // at a member.
    const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    const auto list = j.is_object() ? j.find("slices") : j.end();
    if (j.is_discarded() || !j.is_object() || list == j.end() || !list->is_array()) {
        error = path.string() + " is not an analysis of this tool";
        return false;
    }
    // A missing "error" is an analysis without a refusal (the member is read, never indexed: a const
    // lookup of a missing member reads past the object).
    if (const auto refused = j.find("error"); refused != j.end() && !refused->is_null()) {
        error = path.string() + " holds a refused recording; it has no slices";
        return false;
    }
    slices.clear();
    // Every field is a 32-bit int; the paddings and the pause, which become samples of the solves and of
    // the final solve, are at most the longest phrase the tool reads.
    constexpr long long kLongest = (long long)(kLongestInputSeconds * kRate);
    for (const Json& s : *list) {
        TrimInfo t;
        // Both helpers first check that the record is an object, so an entry such as 5 or null
        // fails like a missing field.
        auto any = [&](const char* key, int& out) {
            return s.is_object() && GetInt(s, key, INT_MIN, INT_MAX, out);
        };
        auto samples = [&](const char* key, int& out) {
            return s.is_object() && GetInt(s, key, 0, kLongest, out);
        };
        const bool ok = any("sliceFrom", t.sliceFrom) && any("sliceTo", t.sliceTo) &&
                        any("sliceCenter", t.sliceCenter) && any("sliceID", t.sliceID) &&
                        samples("pauseRight", t.pauseRight) && any("startSample", t.startSample) &&
                        any("endSample", t.endSample) && any("lengthSample", t.lengthSample) &&
                        any("startSegment", t.startSegment) && any("endSegment", t.endSegment) &&
                        any("lengthSegment", t.lengthSegment) &&
                        samples("leftClippedSamples", t.leftClippedSamples) &&
                        samples("rightClippedSamples", t.rightClippedSamples) &&
                        any("srcSamplesLength", t.srcSamplesLength);
        // Each padding may reach the limit alone, so their sum is checked as well, in 64 bits so
        // that adding two large ints cannot overflow.
        if (!ok || (long long)t.leftClippedSamples + t.rightClippedSamples > kLongest) {
            // The records already accepted number the bad one from zero: with two in the list, the
            // message says slice 2.
            error =
                path.string() + ": slice " + std::to_string(slices.size()) + " is not a valid slice record";
            return false;
        }
        slices.push_back(std::move(t));
    }
    // An empty array is a failure, so a true result means at least one slice.
    if (slices.empty()) {
        error = path.string() + " has no slices";
        return false;
    }
    return true;
}

}  // namespace cli
