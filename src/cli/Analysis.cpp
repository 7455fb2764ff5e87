#include "cli/Analysis.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "cli/Limits.h"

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
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        error = path.string() + " is not a regular file";
        return Read::Failed;
    }
    // The whole text in one allocation: growing it would hold the old and the new copy at once.
    text.reserve(size_t(opened.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return Read::Failed;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (long(text.size()) > largest) {
            error = path.string() + " is too large for an analysis";
            ::close(fd);
            return Read::Failed;
        }
    }
    ::close(fd);
    return Read::Ok;
}

// The members of a slice record, in the order they are checked (the first bad one names the record).
constexpr const char* kSliceFields[] = {
    "sliceFrom",           "sliceTo",         "sliceCenter",   "sliceID",
    "pauseRight",          "startSample",     "endSample",     "lengthSample",
    "startSegment",        "endSegment",      "lengthSegment", "leftClippedSamples",
    "rightClippedSamples", "srcSamplesLength"};
constexpr int kFieldCount = int(std::size(kSliceFields));
// The paddings and the pause become samples of the solves and of the final solve: at most the longest
// phrase the tool reads. Every other field is any 32-bit int.
bool IsSampleCount(int field) {
    return field == 4 || field == 11 || field == 12;
}

// Reads analysis.json token by token (nlohmann's SAX interface) and keeps only the members the tool uses:
// "error", the slice records, and for a picture "envelope" and "threshold". Of a member given twice the
// last one counts, as in a parsed tree. Other members are skipped, however large; a value nested deeper
// than kDeepestAnalysisNesting stops the reading.
class AnalysisReader {
  public:
    explicit AnalysisReader(AnalysisRecord& out, size_t envelopeLimit)
        : out_(out), envelopeLimit_(envelopeLimit) {}

    // A scalar value: `integer` holds it when it is a whole number that fits 64 signed bits.
    struct Scalar {
        bool null = false, number = false;
        std::optional<long long> integer;
        double real = 0;
    };

    bool null() {
        Scalar s;
        s.null = true;
        return Value(s);
    }
    bool boolean(bool) { return Value({}); }
    bool number_integer(Json::number_integer_t v) { return Value(Number(double(v), (long long)v)); }
    bool number_unsigned(Json::number_unsigned_t v) {
        return Value(
            Number(double(v), v <= uint64_t(LLONG_MAX) ? std::optional<long long>(v) : std::nullopt));
    }
    bool number_float(Json::number_float_t v, const std::string&) { return Value(Number(v, std::nullopt)); }
    bool string(std::string&) { return Value({}); }
    bool binary(Json::binary_t&) { return Value({}); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& name) {
        if (depth_ == 1) {
            top_ = name == "error"       ? Top::Error
                   : name == "slices"    ? Top::Slices
                   : name == "envelope"  ? Top::Envelope
                   : name == "threshold" ? Top::Threshold
                                         : Top::Other;
        } else if (depth_ == 3 && inSlice_) {
            field_ = -1;
            for (int i = 0; i < kFieldCount; ++i)
                if (name == kSliceFields[i]) field_ = i;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool tooDeep = false;
    bool rootIsObject = false;
    bool hasSlices = false;  // a "slices" member that is an array
    bool refused = false;    // an "error" member that is not null
    int firstBadSlice = -1;

  private:
    enum class Top { Other, Error, Slices, Envelope, Threshold };
    struct Field {
        bool set = false;
        std::optional<long long> value;
    };
    static Scalar Number(double real, std::optional<long long> integer) {
        Scalar s;
        s.number = true;
        s.integer = integer;
        s.real = real;
        return s;
    }

    // A value that is a container starts at depth_, before it is entered.
    bool Open(bool object) {
        if (depth_ >= kDeepestAnalysisNesting) {
            tooDeep = true;
            return false;
        }
        if (depth_ == 0) {
            rootIsObject = object;
        } else if (depth_ == 1) {
            switch (top_) {
                case Top::Error:
                    refused = true;
                    break;
                case Top::Slices:
                    hasSlices = !object;
                    inSlices_ = !object;
                    out_.slices.clear();
                    sliceCount_ = 0;
                    firstBadSlice = -1;
                    break;
                case Top::Envelope:
                    out_.envelope.clear();
                    inEnvelope_ = !object && envelopeLimit_ > 0;
                    break;
                case Top::Threshold:
                    out_.threshold.reset();
                    break;
                case Top::Other:
                    break;
            }
        } else if (depth_ == 2 && inSlices_) {
            if (object) {
                inSlice_ = true;
                field_ = -1;
                std::fill(std::begin(fields_), std::end(fields_), Field{});
            } else {
                BadSlice();
            }
        } else if (depth_ == 2 && inEnvelope_) {
            if (out_.envelope.size() < envelopeLimit_) out_.envelope.push_back(0.f);
        } else if (depth_ == 3 && inSlice_ && field_ >= 0) {
            fields_[field_] = Field{true, std::nullopt};
        }
        ++depth_;
        return true;
    }

    bool Close() {
        --depth_;
        if (depth_ == 2 && inSlice_) {
            inSlice_ = false;
            FinishSlice();
        } else if (depth_ == 1) {
            inSlices_ = inEnvelope_ = false;
        }
        return true;
    }

    bool Value(const Scalar& v) {
        if (depth_ == 0) {
            rootIsObject = false;
        } else if (depth_ == 1) {
            switch (top_) {
                case Top::Error:
                    refused = !v.null;
                    break;
                case Top::Slices:
                    hasSlices = false;
                    out_.slices.clear();
                    break;
                case Top::Envelope:
                    out_.envelope.clear();
                    break;
                case Top::Threshold:
                    out_.threshold = v.number ? std::optional<float>(float(v.real)) : std::nullopt;
                    break;
                case Top::Other:
                    break;
            }
        } else if (depth_ == 2 && inSlices_) {
            BadSlice();
        } else if (depth_ == 2 && inEnvelope_) {
            if (out_.envelope.size() < envelopeLimit_)
                out_.envelope.push_back(v.number ? float(v.real) : 0.f);
        } else if (depth_ == 3 && inSlice_ && field_ >= 0) {
            fields_[field_] = Field{true, v.integer};
        }
        return true;
    }

    void BadSlice() {
        if (firstBadSlice < 0) firstBadSlice = sliceCount_;
        ++sliceCount_;
        // The records after a bad one are not kept: the analysis is refused.
        out_.slices.clear();
    }

    void FinishSlice() {
        constexpr long long kLongest = (long long)(kLongestInputSeconds * kRate);
        int values[kFieldCount] = {};
        for (int i = 0; i < kFieldCount; ++i) {
            const Field& f = fields_[i];
            const long long lo = IsSampleCount(i) ? 0 : INT_MIN, hi = IsSampleCount(i) ? kLongest : INT_MAX;
            if (!f.set || !f.value || *f.value < lo || *f.value > hi) return BadSlice();
            values[i] = int(*f.value);
        }
        if ((long long)values[11] + values[12] > kLongest) return BadSlice();
        ++sliceCount_;
        if (firstBadSlice >= 0) return;
        TrimInfo t;
        int* targets[kFieldCount] = {
            &t.sliceFrom,           &t.sliceTo,         &t.sliceCenter,   &t.sliceID,
            &t.pauseRight,          &t.startSample,     &t.endSample,     &t.lengthSample,
            &t.startSegment,        &t.endSegment,      &t.lengthSegment, &t.leftClippedSamples,
            &t.rightClippedSamples, &t.srcSamplesLength};
        for (int i = 0; i < kFieldCount; ++i) *targets[i] = values[i];
        out_.slices.push_back(std::move(t));
    }

    AnalysisRecord& out_;
    const size_t envelopeLimit_;
    int depth_ = 0;
    Top top_ = Top::Other;
    bool inSlices_ = false, inSlice_ = false, inEnvelope_ = false;
    int field_ = -1;
    int sliceCount_ = 0;
    Field fields_[kFieldCount];
};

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

std::string RefusalMessage(const OriginalResult& r) {
    if (r.refused != RefuseReason::TooShort) return RefusalMessage(r.refused);
    const double minimum = ShortestOriginalSeconds(r.params);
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

bool LoadAnalysis(const std::filesystem::path& dir, AnalysisRecord& record, std::string& error,
                  size_t envelopeLimit) {
    const std::filesystem::path path = dir / "analysis.json";
    record = {};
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
    AnalysisReader reader(record, envelopeLimit);
    const bool parsed = Json::sax_parse(text, &reader);
    std::string().swap(text);
    if (!parsed || !reader.rootIsObject || !reader.hasSlices) {
        error = path.string() + " is not an analysis of this tool";
        if (reader.tooDeep)
            error += " (its values nest more than " + std::to_string(kDeepestAnalysisNesting) + " deep)";
        record = {};
        return false;
    }
    // A missing "error" is an analysis without a refusal.
    if (reader.refused) {
        error = path.string() + " holds a refused recording; it has no slices";
        record = {};
        return false;
    }
    if (reader.firstBadSlice >= 0) {
        error = path.string() + ": slice " + std::to_string(reader.firstBadSlice) +
                " is not a valid slice record";
        record = {};
        return false;
    }
    if (record.slices.empty()) {
        error = path.string() + " has no slices";
        return false;
    }
    return true;
}

bool LoadSlices(const std::filesystem::path& dir, std::vector<TrimInfo>& slices, std::string& error) {
    AnalysisRecord record;
    if (!LoadAnalysis(dir, record, error)) return false;
    slices = std::move(record.slices);
    return true;
}

}  // namespace cli
