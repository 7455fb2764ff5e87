#include "platform/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/TempFiles.h"
#include "platform/UserDirs.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kFileName = "prefs.json";
// Temporary files are named prefs.json.tmp-PID-XXXXXX; a writer killed mid-write leaves one behind, which
// the next load removes once its process has ended (platform/TempFiles.h).

using Value = std::variant<int, float, std::string>;

struct Store {
    bool loaded = false;
    fs::path file;
    std::map<std::string, Value, std::less<>> values;
    // The file could be neither read nor moved aside: it is never replaced, values stay in memory.
    bool keepFile = false;
    // A write failed and its warning line is out; the next write that succeeds clears it.
    bool writeWarned = false;
    // What the player has not been told yet (TakeNotices).
    std::vector<PrefsNotice> notices;
    std::function<void()> afterWrite;
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

fs::path ResolveFolder() {
    if (const char* dir = std::getenv("TALOMIR_PREFS_DIR"); dir && *dir) return dir;
    return UserDirs::ConfigHome() / "talomir";
}

// A larger file is not one the game wrote (a few hundred bytes): it is set aside unread, so a huge or
// endless file cannot stall or exhaust every start.
constexpr size_t kLargestFile = 1 << 20;

// Fills `out` from the file's text; false (and `why`) when the text is not a JSON object.
bool Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& why,
           int& skipped) {
    json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        why = "not a JSON object";
        return false;
    }
    skipped = 0;
    for (const auto& [key, v] : doc.items()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u <= uint64_t(INT_MAX))
                out.insert_or_assign(key, int(u));
            else
                out.insert_or_assign(key, float(u));  // A whole number too big for an int.
        } else if (v.is_number_integer()) {
            auto i = v.get<int64_t>();
            if (i >= INT_MIN && i <= INT_MAX)
                out.insert_or_assign(key, int(i));
            else
                out.insert_or_assign(key, float(i));
        } else if (v.is_number_float()) {
            float f = float(v.get<double>());
            if (std::isfinite(f))
                out.insert_or_assign(key, f);
            else
                ++skipped;
        } else if (v.is_string()) {
            out.insert_or_assign(key, v.get<std::string>());
        } else {
            ++skipped;  // true, null, arrays, objects: nothing the store ever writes.
        }
    }
    return true;
}

// Moves a bad file to prefs.json.bad-N with the first N whose name is free; never replaces a file.
bool MoveAside(const fs::path& file, fs::path& moved) {
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file;
        target += ".bad-" + std::to_string(n);
        // link() fails when the target exists, so no earlier file is ever overwritten.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            moved = target;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return false;
        // No hard links here (or a folder in the file's place): rename to a name seen to be free.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return false;
        if (::rename(file.c_str(), target.c_str()) != 0) return false;
        moved = target;
        return true;
    }
    return false;
}

void RemoveStaleTemps(const fs::path& file) {
    const std::string stem = file.filename().string();
    TempFiles::RemoveStale(file.parent_path(), [&](std::string_view name) { return name == stem; });
}

Store& Loaded() {
    Store& s = TheStore();
    if (s.loaded) return s;
    s.loaded = true;
    s.file = Prefs::FilePath();
    s.values.clear();
    s.keepFile = false;
    s.writeWarned = false;
    s.notices.clear();
    RemoveStaleTemps(s.file);

    const RegularFileRead read = ReadRegularFile(s.file, kLargestFile);
    if (read.status == RegularFileStatus::Missing) return s;
    std::string why = read.Reason();
    int skipped = 0;
    if (read.ok() && Parse(read.text, s.values, why, skipped)) {
        if (skipped > 0)
            Log::Warning("Prefs: skipped " + std::to_string(skipped) + " values of no known type in " +
                         s.file.string());
        return s;
    }
    s.values.clear();
    fs::path moved;
    if (MoveAside(s.file, moved)) {
        Log::Warning("Prefs: " + s.file.string() + " is unreadable (" + why +
                     "); starting empty, the old file is kept as " + moved.string());
        s.notices.push_back({PrefsNotice::Kind::SetAside, s.file, moved, 0});
        if (s.afterWrite) s.afterWrite();
    } else {
        s.keepFile = true;
        Log::Warning("Prefs: " + s.file.string() + " is unreadable (" + why +
                     ") and cannot be moved aside; starting empty, keeping values in memory only");
        s.notices.push_back({PrefsNotice::Kind::LeftInPlace, s.file, {}, 0});
    }
    return s;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Replaces `file` with `text` so that a reader sees either the whole old file or the whole new one.
// False with the system's error number in `error` when the file could not be replaced.
bool WriteAtomically(const fs::path& file, const std::string& text, int& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        // A file where a folder should be: create_directories says EEXIST.
        error = ec.value() == EEXIST ? ENOTDIR : ec.value();
        return false;
    }
    std::string temp = TempFiles::Pattern(file.parent_path(), file.filename().string());
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Sync the folder too, so that the rename itself survives a power cut.
    int dirFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The float as the shortest decimal that reads back as the same float, so the file shows 0.1, not
// 0.10000000149011612.
double ShortestDouble(float f) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, f).ptr;
    double d = f;
    std::from_chars(text, end, d);
    return d;
}

void Save(Store& s) {
    if (s.keepFile) return;  // Said at load.
    json doc = json::object();
    for (const auto& [key, value] : s.values) {
        if (const int* i = std::get_if<int>(&value))
            doc[key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            doc[key] = ShortestDouble(*f);
        else
            doc[key] = std::get<std::string>(value);
    }
    // Invalid UTF-8 in a string is written as U+FFFD instead of failing the whole write.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    int error = 0;
    if (WriteAtomically(s.file, text, error)) {
        s.writeWarned = false;
        if (s.afterWrite) s.afterWrite();
        return;
    }
    if (!s.writeWarned) {
        s.writeWarned = true;
        Log::Warning("Prefs: cannot write " + s.file.string() + " (" + ErrnoText(error) +
                     "); going on with the values in memory");
        s.notices.push_back({PrefsNotice::Kind::NotKept, s.file, {}, error ? error : EIO});
    }
}

void Put(std::string_view key, Value value) {
    Store& s = Loaded();
    s.values.insert_or_assign(std::string(key), std::move(value));
    Save(s);
}

const Value* Find(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<int> Prefs::FindInt(std::string_view key) {
    const Value* v = Find(key);
    if (const int* i = v ? std::get_if<int>(v) : nullptr) return *i;
    return std::nullopt;
}

std::optional<float> Prefs::FindFloat(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (const float* f = std::get_if<float>(v)) return *f;
    if (const int* i = std::get_if<int>(v)) return float(*i);
    return std::nullopt;
}

std::optional<std::string> Prefs::FindString(std::string_view key) {
    const Value* v = Find(key);
    if (const std::string* text = v ? std::get_if<std::string>(v) : nullptr) return *text;
    return std::nullopt;
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    const Value* v = Find(key);
    if (const int* i = v ? std::get_if<int>(v) : nullptr) return *i;
    return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    const Value* v = Find(key);
    if (!v) return defaultValue;
    if (const float* f = std::get_if<float>(v)) return *f;
    if (const int* i = std::get_if<int>(v)) return float(*i);
    return defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    const Value* v = Find(key);
    if (const std::string* text = v ? std::get_if<std::string>(v) : nullptr) return *text;
    return std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) {
    Put(key, value);
}

void Prefs::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Prefs: " + std::string(key) + " not stored, the value is not a finite number");
        return;
    }
    Put(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

void Prefs::DeleteKey(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    Save(s);
}

void Prefs::DeleteAll() {
    Store& s = Loaded();
    s.values.clear();
    Save(s);
}

std::vector<PrefsNotice> Prefs::TakeNotices() {
    Store& s = TheStore();
    std::vector<PrefsNotice> taken;
    taken.swap(s.notices);
    return taken;
}

void Prefs::Reset() {
    // The hook belongs to the build, not to the values.
    std::function<void()> hook = std::move(TheStore().afterWrite);
    TheStore() = Store{};
    TheStore().afterWrite = std::move(hook);
}

void Prefs::SetAfterWrite(std::function<void()> hook) {
    TheStore().afterWrite = std::move(hook);
}

fs::path Prefs::FilePath() {
    return ResolveFolder() / kFileName;
}
