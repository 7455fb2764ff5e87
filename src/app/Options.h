// The game's command line:
//   talomir [--mic-file PATH] [--original PATH] [--lang en|ru] [--config-dir DIR] [--window WxH]
//           [--frames N] [--version] [--help]
//   talomir --check-donation [--url URL] [--ca FILE]
// An option's value follows it as the next argument or after "=" (--frames=3). A repeated option keeps its
// last value. CLI11 parses the words; the messages are the game's own. Parsing is pure (no files, no
// environment); CheckFiles and ConfigFolder look outside.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct GameOptions {
    // --mic-file: the audio file this run records from, in a loop (the stored microphone stays).
    std::string micFile;
    // --original: an audio file to start a round with as the original.
    std::string original;
    // --lang: "en" or "ru"; empty follows the system language.
    std::string language;
    // --config-dir: the folder of prefs.json and the other configuration files; empty: the default.
    std::string configDir;
    // --window: the window's size in window units.
    int windowWidth = 540;
    int windowHeight = 960;
    // --frames: quit after this many frames; 0 runs until the window is closed.
    int frames = 0;
    bool version = false;
    bool help = false;
    // --check-donation: one donation fetch, its outcome as JSON, no window (app/CheckDonation.h); --url
    // and --ca (only with it) replace the endpoint's address and the CA file of the settings.
    bool checkDonation = false;
    std::string donationUrl;
    std::string donationCa;
};

struct ParsedOptions {
    GameOptions options;
    // Empty when the command line is good, else one line saying what is wrong.
    std::string error;
    bool ok() const { return error.empty(); }
};

// The arguments after the program's name.
ParsedOptions ParseOptions(std::span<const std::string_view> args);
ParsedOptions ParseOptions(int argc, char** argv);

// The usage line and one line per option (what --help prints).
std::string UsageText();

// Checks that --mic-file and --original name audio files that can be read: empty, or the reason.
std::string CheckFiles(const GameOptions& options);

// Hands --config-dir to everything that reads the configuration folder (the preferences store and the
// other configuration files follow TALOMIR_PREFS_DIR): the folder, made absolute, goes into that variable,
// so --config-dir wins over a TALOMIR_PREFS_DIR of the environment, which wins over the XDG folder. Without
// --config-dir nothing changes. Call before anything reads the preferences.
void ApplyConfigDir(const GameOptions& options);
