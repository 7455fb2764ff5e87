// The preferences store: ints, floats and strings by key, kept in one JSON file.
//
// Where: prefs.json in $TALOMIR_PREFS_DIR when that is set (tests use a fresh folder), else
// $XDG_CONFIG_HOME/talomir/, else ~/.config/talomir/. The folder is made on the first write.
//
// The file is read on the first call after start-up (or after Reset). Every Set/Delete writes the whole
// store again and replaces the file atomically: a temporary file in the same folder, flushed and synced,
// then renamed over the old one, so a crash or a kill mid-write leaves the previous file whole.
//
// Failures never reach the caller:
// - a missing file is an empty store;
// - a file that is not a regular file (a FIFO, a device) or is larger than 1 MiB is not read (the game
//   writes a few hundred bytes): it is set aside like a corrupt one;
// - an unreadable or corrupt file gives an empty store and one warning line, and is moved aside under a
//   new name (prefs.json.bad-N, never over an existing file) so the user's values can still be recovered;
//   when it cannot be moved aside it is never overwritten and the store stays in memory;
// - a folder that cannot be written gives one warning line and the game goes on with the values in memory
//   (later writes are still tried, without another line until one has succeeded).
//
// Each of the last two cases, and a file set aside, also leaves a notice for the player (TakeNotices): the
// game says in words what happened, the log line alone is not seen.
//
// Types: the file keeps ints and floats apart (1 and 1.0). GetFloat of an int key gives the int as a
// float (a whole number is a good float); GetInt of a float key gives the default (a fraction is not
// silently truncated into a count). A string key read as a number, or a number key read as a string,
// gives the default. Non-finite floats cannot be stored in JSON: SetFloat refuses them with a warning line.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Something about the store the player should be told.
struct PrefsNotice {
    enum class Kind {
        // The file was unreadable and is kept as `keptAs`; the store started empty.
        SetAside,
        // The file was unreadable and could not be moved aside: the store started empty, the file stays as it
        // is and nothing is written to it in this run.
        LeftInPlace,
        // A write failed (`error`, the system's error number): the values are kept in memory only.
        NotKept,
    };
    Kind kind = Kind::NotKept;
    std::filesystem::path file;
    std::filesystem::path keptAs;
    int error = 0;
};

class Prefs {
  public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // The value when the key holds one of that type (FindFloat also takes an int), else nothing.
    static std::optional<int> FindInt(std::string_view key);
    static std::optional<float> FindFloat(std::string_view key);
    static std::optional<std::string> FindString(std::string_view key);

    // True when the key holds a value of any type.
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    // Empties the store (the file then holds an empty object).
    static void DeleteAll();

    // The notices since the last call (or since the store was read), oldest first; taking them clears them.
    static std::vector<PrefsNotice> TakeNotices();

    // Called after each write of the file that succeeded, and after a damaged file was moved aside: the
    // browser build copies the folder into the browser's own store then. Empty: nothing (the desktop).
    static void SetAfterWrite(std::function<void()> hook);

    // Forgets the values in memory and the folder chosen; the next call reads the file again (tests build
    // scene after scene, and change TALOMIR_PREFS_DIR between them).
    static void Reset();

    // The file the store reads and writes, from the environment as it is now.
    static std::filesystem::path FilePath();
};
