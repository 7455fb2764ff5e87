#include "app/Options.h"

#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <vector>

#include "platform/AudioFile.h"

namespace {

// Both bounds are inclusive, apply to width and height alike, and are quoted in the error message.
constexpr int kMinWindow = 100;
constexpr int kMaxWindow = 16384;

// A whole number made of digits only, within [low, high].
bool ParseWhole(std::string_view text, int low, int high, int& out) {
    // from_chars would accept a leading minus, so the first character is tested here; "-5", "+5"
    // and " 5" are all refused.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must use up the whole text: "12x" yields 12 but stops early and is refused. A number
    // too large for int is caught by the error code.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < low || value > high) return false;
    // Written only on success, so a refused value leaves the caller's default as it was.
    out = value;
    return true;
}

}  // namespace

// Option names, the default window size and the exit codes are written out by hand here, so a
// change in the parser or in RunCheckDonation needs one here as well.
std::string UsageText() {
    return "Usage: talomir [--mic-file PATH] [--original PATH] [--lang en|ru] [--config-dir DIR]\n"
           "               [--window WxH] [--frames N] [--version] [--help]\n"
           "  --mic-file PATH   record from this audio file, played in a loop (this run only)\n"
           "  --original PATH   start a round with this audio file as the original (at most 60 s)\n"
           "  --lang en|ru      the language of the texts (default: the system's)\n"
           "  --config-dir DIR  the folder of prefs.json and the other configuration files\n"
           "  --window WxH      the window's size, e.g. 540x960 (the default) or 1920x1080\n"
           "  --frames N        quit after N frames\n"
           "  --version         print the version and quit\n"
           "  --help            print this help and quit\n"
           "       talomir --check-donation [--url URL] [--ca FILE]\n"
           "  --check-donation  fetch the donation panel once as the game does and print the outcome\n"
           "                    as JSON (exit 0 accepted, 3 refused, 4 no reply, 1 no usable address)\n";
}

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
    ParsedOptions parsed;
    GameOptions& o = parsed.options;
    auto fail = [&](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };

    // CLI11 splits the words and binds them; the values are checked below, so that every message names
    // the option and the value as the game always has.
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();  // the first word it does not know is reported below
    const char* const flagNames[] = {"-h", "--help", "--version", "--check-donation"};
    app.add_flag("-h,--help", o.help)->disable_flag_override();
    app.add_flag("--version", o.version)->disable_flag_override();
    app.add_flag("--check-donation", o.checkDonation)->disable_flag_override();
    struct Value {
        const char* name;
        std::string text;
        CLI::Option* option = nullptr;
    };
    Value values[] = {{"--mic-file", {}}, {"--original", {}}, {"--lang", {}}, {"--config-dir", {}},
                      {"--window", {}},   {"--frames", {}},   {"--url", {}},  {"--ca", {}}};
    for (Value& v : values)
        v.option = app.add_option(v.name, v.text)
                       ->expected(1)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    auto given = [](const Value& v) { return v.option->count() > 0; };

    // CLI11 reads "--name=" as a value left out; here it is an empty value, which the checks below refuse
    // with their own words. CLI11 takes the words last first.
    std::vector<std::string> words;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        const bool emptyInline = arg->size() > 3 && arg->substr(0, 2) == "--" && arg->back() == '=' &&
                                 arg->find('=') == arg->size() - 1;
        if (emptyInline) words.emplace_back();
        words.emplace_back(emptyInline ? arg->substr(0, arg->size() - 1) : *arg);
    }
    try {
        app.parse(words);
    } catch (const CLI::Error& e) {
        // Only two mistakes stop CLI11 here: a value on a flag, and a value option as the last word.
        for (std::string_view arg : args) {
            const std::string_view name = arg.substr(0, arg.find('='));
            for (const char* flag : flagNames)
                if (name.size() < arg.size() && name == flag)
                    return fail(std::string(name) + " takes no value");
        }
        if (!args.empty())
            for (const Value& v : values)
                if (args.back() == v.name) return fail(std::string(v.name) + " needs a value");
        return fail(e.what());
    }
    if (!app.remaining().empty()) return fail("unknown option '" + app.remaining().front() + "'");

    for (const Value& v : values) {
        if (!given(v)) continue;
        const std::string name = v.name;
        const std::string& value = v.text;
        if (name == "--frames") {
            if (!ParseWhole(value, 1, 1000000000, o.frames))
                return fail("--frames needs a whole number of at least 1, not '" + value + "'");
        } else if (name == "--window") {
            const size_t x = value.find_first_of("xX");
            const std::string_view text = value;
            if (x == std::string::npos ||
                !ParseWhole(text.substr(0, x), kMinWindow, kMaxWindow, o.windowWidth) ||
                !ParseWhole(text.substr(x + 1), kMinWindow, kMaxWindow, o.windowHeight))
                return fail("--window needs WIDTHxHEIGHT, each from " + std::to_string(kMinWindow) + " to " +
                            std::to_string(kMaxWindow) + ", not '" + value + "'");
        } else if (name == "--lang") {
            if (value != "en" && value != "ru") return fail("--lang takes en or ru, not '" + value + "'");
            o.language = value;
        } else if (value.empty()) {
            return fail(name + " needs a non-empty value");
        } else if (name == "--mic-file") {
            o.micFile = value;
        } else if (name == "--original") {
            o.original = value;
        } else if (name == "--url") {
            o.donationUrl = value;
        } else if (name == "--ca") {
            o.donationCa = value;
        } else {
            o.configDir = value;
        }
    }
    if ((!o.donationUrl.empty() || !o.donationCa.empty()) && !o.checkDonation)
        return fail("--url and --ca go with --check-donation");
    return parsed;
}

ParsedOptions ParseOptions(int argc, char** argv) {
    std::vector<std::string_view> args;
    // Starts at 1 to skip the program's name. The views point into argv, so nothing is copied
    // here.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseOptions(args);
}

std::string CheckFiles(const GameOptions& options) {
    const struct {
        const char* option;
        const std::string& path;
    } files[] = {{"--mic-file", options.micFile}, {"--original", options.original}};
    // The first file that fails decides the message, the microphone file before the original; an
    // empty result means that nothing failed.
    for (const auto& f : files) {
        if (f.path.empty()) continue;
        std::string why;
        if (!ProbeAudioFile(f.path, why)) return std::string(f.option) + ": " + why;
    }
    return {};
}

void ApplyConfigDir(const GameOptions& options) {
    // Without the option, a TALOMIR_PREFS_DIR already in the environment stays in force; with it,
    // that value is overwritten.
    if (options.configDir.empty()) return;
    std::error_code ec;
    // Made absolute so that a later change of the working directory cannot move the folder. The
    // error-code form does not throw on a filesystem error; the path is then used as given.
    std::filesystem::path dir = std::filesystem::absolute(options.configDir, ec);
    if (ec) dir = options.configDir;
    ::setenv("TALOMIR_PREFS_DIR", dir.c_str(), 1);
}
