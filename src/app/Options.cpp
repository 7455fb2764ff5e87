/*
 * Turns the command line into GameOptions and prepares what the options name. ParseOptions works
 * on the text alone and stops at the first problem, leaving a message in the error field; when an
 * option is repeated, the later value wins. Touching the disk is left to CheckFiles, which probes
 * the audio files. ApplyConfigDir passes the chosen folder on through an environment variable, so
 * it affects only code that reads the variable afterwards.
 */
#include "app/Options.h"

#include <stdlib.h>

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
    // The returned copy still holds the options read so far, so a caller has to look at the error
    // before using them.
    auto fail = [&](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::string_view inlineValue;
        bool hasInline = false;
        if (arg.substr(0, 2) == "--") {
            // Only the first equals sign splits, so "--original=a=b.wav" gives the path "a=b.wav".
            // Short options are not split: "-h=1" ends up as an unknown option.
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        auto flag = [&](bool& target) {
            // Tests for the equals sign, not for a value, so even "--help=" is refused.
            if (hasInline) return false;
            target = true;
            return true;
        };
        // Parsing goes on after a flag, so "--help --bogus" is still an error.
        if (name == "--help" || name == "-h") {
            if (!flag(o.help)) return fail(std::string(name) + " takes no value");
            continue;
        }
        if (name == "--version") {
            if (!flag(o.version)) return fail("--version takes no value");
            continue;
        }
        if (name == "--check-donation") {
            if (!flag(o.checkDonation)) return fail("--check-donation takes no value");
            continue;
        }
        // Settled before the next argument is consumed, so an unknown option is reported as such
        // and not as lacking a value. Keep this list in step with the branches below: the last one
        // takes whatever is left as the configuration folder.
        const bool takesValue = name == "--mic-file" || name == "--original" || name == "--lang" ||
                                name == "--config-dir" || name == "--window" || name == "--frames" ||
                                name == "--url" || name == "--ca";
        if (!takesValue) return fail("unknown option '" + std::string(arg) + "'");
        std::string_view value;
        if (hasInline) {
            value = inlineValue;
        } else if (i + 1 < args.size()) {
            // Advancing i keeps the value from being read as an option. It is taken whatever it
            // looks like: in "--lang --help" the language is "--help", which is then refused.
            value = args[++i];
        } else {
            return fail(std::string(name) + " needs a value");
        }
        if (name == "--frames") {
            if (!ParseWhole(value, 1, 1000000000, o.frames))
                return fail("--frames needs a whole number of at least 1, not '" + std::string(value) + "'");
        } else if (name == "--window") {
            // For "540x960" the split is at 3, giving "540" and "960". With "540x960x2" the second
            // part is "960x2", which ParseWhole refuses.
            const size_t x = value.find_first_of("xX");
            if (x == std::string_view::npos ||
                !ParseWhole(value.substr(0, x), kMinWindow, kMaxWindow, o.windowWidth) ||
                !ParseWhole(value.substr(x + 1), kMinWindow, kMaxWindow, o.windowHeight))
                return fail("--window needs WIDTHxHEIGHT, each from " + std::to_string(kMinWindow) + " to " +
                            std::to_string(kMaxWindow) + ", not '" + std::string(value) + "'");
        } else if (name == "--lang") {
            if (value != "en" && value != "ru")
                return fail("--lang takes en or ru, not '" + std::string(value) + "'");
            o.language = value;
        } else if (value.empty()) {
            // An empty path or address would later pass for an option not given, so "--original="
            // is reported here.
            return fail(std::string(name) + " needs a non-empty value");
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
    // Tested after the loop so that the order of the options does not matter: --url may come
    // before --check-donation.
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
