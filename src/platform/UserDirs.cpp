#include "platform/UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/Log.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace {

// The file xdg-user-dirs-update writes holds a few hundred bytes.
constexpr size_t kLargestUserDirsFile = 64 * 1024;

std::string Env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An unset variable and an empty one look the same to callers.
    return v ? std::string(v) : std::string();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The value of one line of the user-dirs file, or empty when it is not of a form the file allows.
std::string ParseValue(std::string_view value, const std::string& home) {
    value = Trim(value);
    // The size check matters for a lone quote, which would pass as both the opening and the
    // closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    std::string out;
    if (value.substr(0, 5) == "$HOME") {
        out = home;
        value.remove_prefix(5);
        if (!value.empty() && value.front() != '/') return {};  // "$HOMEX" is not a folder under home
    } else if (value.empty() || value.front() != '/') {
        return {};
    }
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash is dropped and the character after it kept, so "$HOME/a\$b" gives home +
        // "/a$b". Home was added before this loop, so backslashes in it stay.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// An XDG base folder: the variable when it holds an absolute path, else `fallback` under home.
fs::path BaseFolder(const char* variable, const char* fallback, const std::string& home) {
    if (std::string dir = Env(variable); !dir.empty() && dir.front() == '/') return dir;
    return fs::path(home) / fallback;
}

std::string FromUserDirsFile(const std::string& key, const std::string& home) {
    const std::string file = (BaseFolder("XDG_CONFIG_HOME", ".config", home) / "user-dirs.dirs").string();
    const RegularFileRead read = ReadRegularFile(file, kLargestUserDirsFile);
    if (!read.ok()) {
        if (read.status != RegularFileStatus::Missing)
            Log::Warning("The user folders file " + file + " is not read (" + read.Reason() +
                         "); the default folders are used");
        return {};
    }
    std::istringstream in(read.text);
    std::string line, found;
    while (std::getline(in, line)) {
        std::string_view view = Trim(line);
        if (view.substr(0, key.size() + 1) != key + "=") continue;
        // The last line for a key wins, as when the shell reads the file.
        if (std::string value = ParseValue(view.substr(key.size() + 1), home); !value.empty())
            found = std::move(value);
    }
    return found;
}

}  // namespace

namespace UserDirs {

fs::path Home() {
    if (std::string home = Env("HOME"); !home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, so both are checked. The strings lie in
    // buffer and must be copied into the path before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return ".";
}

fs::path ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config", Home().string());
}

fs::path DataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share", Home().string());
}

fs::path Folder(std::string_view name, std::string_view fallback) {
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    if (std::string dir = Env(key); !dir.empty() && dir.front() == '/') return dir;
    const std::string home = Home().string();
    if (std::string dir = FromUserDirsFile(key, home); !dir.empty()) return dir;
    return fs::path(home) / fallback;
}

std::string WithTilde(const fs::path& path) {
    std::string home = Home().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const std::string text = path.string();
    // With "/" as home every absolute path would gain a tilde, and "." is no real home.
    if (home.empty() || home == "/" || home == ".") return text;
    if (text == home) return "~";
    // The slash check keeps /home/anna/x whole when home is /home/ann.
    if (text.size() > home.size() && text.compare(0, home.size(), home) == 0 && text[home.size()] == '/')
        return "~" + text.substr(home.size());
    return text;
}

}  // namespace UserDirs
