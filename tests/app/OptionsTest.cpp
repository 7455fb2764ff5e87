#include "app/Options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/Prefs.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

ParsedOptions Parse(std::vector<std::string_view> args) {
    return ParseOptions(args);
}

}  // namespace

TEST(GameOptions, GoodCommandLinesGiveTheirValues) {
    using Set = std::function<void(GameOptions&)>;
    const struct {
        std::vector<std::string_view> args;
        Set want;  // the changes from the defaults
    } cases[] = {
        {{}, [](GameOptions&) {}},
        {{"--mic-file", "a.wav"}, [](GameOptions& o) { o.micFile = "a.wav"; }},
        {{"--mic-file=b c.wav"}, [](GameOptions& o) { o.micFile = "b c.wav"; }},
        {{"--original", "phrase.flac"}, [](GameOptions& o) { o.original = "phrase.flac"; }},
        {{"--lang", "ru"}, [](GameOptions& o) { o.language = "ru"; }},
        {{"--lang=en"}, [](GameOptions& o) { o.language = "en"; }},
        {{"--config-dir", "/tmp/cfg"}, [](GameOptions& o) { o.configDir = "/tmp/cfg"; }},
        {{"--window", "1920x1080"}, [](GameOptions& o) { o.windowWidth = 1920, o.windowHeight = 1080; }},
        {{"--window=1080X1920"}, [](GameOptions& o) { o.windowWidth = 1080, o.windowHeight = 1920; }},
        {{"--frames", "1"}, [](GameOptions& o) { o.frames = 1; }},
        {{"--frames", "5", "--frames", "7"}, [](GameOptions& o) { o.frames = 7; }},  // the last one wins
        // A value is the next word, whatever it looks like.
        {{"--mic-file", "--frames"}, [](GameOptions& o) { o.micFile = "--frames"; }},
        {{"--mic-file", "-x.wav"}, [](GameOptions& o) { o.micFile = "-x.wav"; }},
        {{"--version"}, [](GameOptions& o) { o.version = true; }},
        {{"--help"}, [](GameOptions& o) { o.help = true; }},
        {{"-h"}, [](GameOptions& o) { o.help = true; }},
        {{"--check-donation"}, [](GameOptions& o) { o.checkDonation = true; }},
        {{"--check-donation", "--url", "https://d.example", "--ca=/c.pem"},
         [](GameOptions& o) {
             o.checkDonation = true, o.donationUrl = "https://d.example", o.donationCa = "/c.pem";
         }},
        {{"--frames", "3", "--lang", "en", "--mic-file", "m.wav", "--original", "o.wav", "--window",
          "600x800", "--config-dir", "d"},
         [](GameOptions& o) {
             o.micFile = "m.wav", o.original = "o.wav", o.language = "en", o.configDir = "d";
             o.windowWidth = 600, o.windowHeight = 800, o.frames = 3;
         }},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto a : c.args) shown += std::string(a) + " ";
        const ParsedOptions p = Parse(c.args);
        ASSERT_TRUE(p.ok()) << shown << ": " << p.error;
        const GameOptions& o = p.options;
        GameOptions want;
        c.want(want);
        EXPECT_EQ(o.micFile, want.micFile) << shown;
        EXPECT_EQ(o.original, want.original) << shown;
        EXPECT_EQ(o.language, want.language) << shown;
        EXPECT_EQ(o.configDir, want.configDir) << shown;
        EXPECT_EQ(o.windowWidth, want.windowWidth) << shown;
        EXPECT_EQ(o.windowHeight, want.windowHeight) << shown;
        EXPECT_EQ(o.frames, want.frames) << shown;
        EXPECT_EQ(o.version, want.version) << shown;
        EXPECT_EQ(o.help, want.help) << shown;
        EXPECT_EQ(o.checkDonation, want.checkDonation) << shown;
        EXPECT_EQ(o.donationUrl, want.donationUrl) << shown;
        EXPECT_EQ(o.donationCa, want.donationCa) << shown;
    }
}

// The expected text is a fragment of the message, so a row may give just the part that matters:
// "not '0'" shows that the refused value is quoted back. The rows include limits as well as bad
// syntax: 99999999999 does not fit a 32-bit int, and 50x960 fails because 50 is below the minimum
// of 100.
TEST(GameOptions, BadCommandLinesSayWhatIsWrong) {
    const struct {
        std::vector<std::string_view> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "5x"}, "--frames needs a whole number of at least 1, not '5x'"},
        {{"--frames", "0"}, "not '0'"},
        {{"--frames", "-3"}, "not '-3'"},
        {{"--frames", "+3"}, "not '+3'"},
        {{"--frames", "99999999999"}, "not '99999999999'"},
        {{"--frames="}, "not ''"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"phrase.wav"}, "unknown option 'phrase.wav'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--mic-file"}, "--mic-file needs a value"},
        {{"--mic-file="}, "--mic-file needs a non-empty value"},
        {{"--original"}, "--original needs a value"},
        {{"--config-dir", ""}, "--config-dir needs a non-empty value"},
        {{"--lang", "de"}, "--lang takes en or ru, not 'de'"},
        {{"--lang", "RU"}, "not 'RU'"},
        {{"--window", "540"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "5x"}, "not '5x'"},
        {{"--window", "x960"}, "not 'x960'"},
        {{"--window", "50x960"}, "each from 100 to 16384"},
        {{"--window", "540x960x2"}, "not '540x960x2'"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"--check-donation=1"}, "--check-donation takes no value"},
        {{"--url", "https://d.example"}, "--url and --ca go with --check-donation"},
        {{"--check-donation", "--ca"}, "--ca needs a value"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto a : c.args) shown += std::string(a) + " ";
        const ParsedOptions p = Parse(c.args);
        EXPECT_FALSE(p.ok()) << shown;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << shown << ": " << p.error;
    }
}

// Changing the indentation or a placeholder such as PATH in the usage text breaks this test, since
// both are part of the text searched for.
TEST(GameOptions, UsageListsEveryOptionOnALineOfItsOwn) {
    const std::string usage = UsageText();
    for (const char* option : {"--mic-file PATH", "--original PATH", "--lang en|ru", "--config-dir DIR",
                               "--window WxH", "--frames N", "--version", "--help", "--check-donation"}) {
        // The line break and two spaces tie the match to the start of an option's own line; a
        // mention inside another sentence does not count.
        const std::string line = std::string("\n  ") + option;
        EXPECT_NE(usage.find(line), std::string::npos) << option;
    }
    // With a start position of 0, rfind can match only at the very beginning, so this checks the
    // prefix.
    EXPECT_EQ(usage.rfind("Usage: talomir ", 0), 0u);
}

TEST(GameOptions, InputFilesMustBeReadableAudio) {
    const fs::path dir = testenv::FreshDir("options");
    const fs::path wav = dir / "tone.wav";
    // Makes a real mono tone of 0.2 s with sox, which must be installed; without a good file the
    // accepting case would mean nothing.
    ASSERT_EQ(testenv::Shell("sox -n -r 22050 -c 1 -b 16 '" + wav.string() + "' synth 0.2 sine 440"), 0);
    // The extension says WAV but the content is text, so the refusal has to come from reading the
    // file.
    std::ofstream(dir / "text.wav") << "not audio";
    // Opening the stream and dropping it at once leaves a file of zero bytes.
    std::ofstream(dir / "empty.wav");
    const struct {
        std::string mic, original;
        const char* error;  // empty: good
    } cases[] = {
        {"", "", ""},
        {wav.string(), wav.string(), ""},
        {(dir / "missing.wav").string(), "", "--mic-file: no such file"},
        {"", (dir / "missing.wav").string(), "--original: no such file"},
        {dir.string(), "", "--mic-file: not a file"},
        {"", (dir / "text.wav").string(), "--original: not an audio file"},
        {(dir / "empty.wav").string(), "", "--mic-file: empty file"},
    };
    for (const auto& c : cases) {
        GameOptions o;
        o.micFile = c.mic;
        o.original = c.original;
        const std::string error = CheckFiles(o);
        // A good case needs an error that is exactly empty. Searching for "" would succeed in any
        // message and prove nothing.
        if (*c.error == 0)
            EXPECT_EQ(error, "") << c.mic << " " << c.original;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// --config-dir wins over TALOMIR_PREFS_DIR, which wins over the XDG folder: checked where the preferences
// store really reads and writes.
TEST(GameOptions, ConfigDirWinsOverTheEnvironmentWhichWinsOverTheXdgFolder) {
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // setenv or unsetenv runs. An empty optional records that the variable was not set, which
    // differs from being set to nothing.
    const std::optional<std::string> saved =
        getenv("TALOMIR_PREFS_DIR") ? std::optional<std::string>(getenv("TALOMIR_PREFS_DIR")) : std::nullopt;
    // XDG_CONFIG_HOME must be set before this test runs, as a std::string cannot be built from a
    // null pointer.
    const std::string xdg = getenv("XDG_CONFIG_HOME");
    const fs::path cwd = fs::current_path();
    const struct {
        // Null means that the option is not given; in the next field it means that the variable is
        // unset.
        const char* configDir;
        const char* env;
        fs::path folder;
    } cases[] = {
        {nullptr, nullptr, fs::path(xdg) / "talomir"},
        {nullptr, "/srv/env-prefs", "/srv/env-prefs"},
        {"/srv/option-prefs", "/srv/env-prefs", "/srv/option-prefs"},
        {"/srv/option-prefs", nullptr, "/srv/option-prefs"},
        {"relative/prefs", nullptr, cwd / "relative/prefs"},  // made absolute at start-up
    };
    for (const auto& c : cases) {
        // Both branches are needed: a case without a value would otherwise inherit the one set by
        // the case before it.
        if (c.env)
            setenv("TALOMIR_PREFS_DIR", c.env, 1);
        else
            unsetenv("TALOMIR_PREFS_DIR");
        GameOptions o;
        if (c.configDir) o.configDir = c.configDir;
        ApplyConfigDir(o);
        EXPECT_EQ(Prefs::FilePath(), c.folder / "prefs.json")
            << (c.configDir ? c.configDir : "-") << " " << (c.env ? c.env : "-");
    }
    // The loop uses EXPECT, which carries on after a mismatch, so a failed case still gets here
    // and the variable is restored.
    if (saved)
        setenv("TALOMIR_PREFS_DIR", saved->c_str(), 1);
    else
        unsetenv("TALOMIR_PREFS_DIR");
    // Comes after the variable is back, so the store is not left reset under the environment of
    // the last case.
    Prefs::Reset();
}

TEST(GameOptions, CheckDonationRefusesAnAddressItCannotUseWithStatusOneAndTheReason) {
    const fs::path out = testenv::FreshDir("checkdonation") / "out";
    struct Case {
        const char* url;
        const char* says;
    };
    const Case cases[] = {
        {"https://[:::]", "[:::] is not an IPv6 address"},
        {"https://[1.2.3.4]", "[1.2.3.4] is not an IPv6 address"},
        {"https://[:]", "[:] is not an IPv6 address"},
        {"https://[]:443", "[] is not an IPv6 address"},
        {"https://example.org:0", "port 0 is not from 1 to 65535"},
        {"https://[::1]:00", "port 00 is not from 1 to 65535"},
        {"https://[::1]x", "something other than a port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string game = (testenv::BinaryDir() / "talomir").string();
        const int status =
            testenv::Shell("env -u TALOMIR_DONATION_URL timeout 60 '" + game + "' --check-donation --url '" +
                           c.url + "' >'" + out.string() + "' 2>/dev/null");
        EXPECT_EQ(status, 1);
        std::ifstream in(out);
        const nlohmann::json result = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(result.is_object());
        EXPECT_EQ(result["outcome"], "no address");
        EXPECT_EQ(result["requests"], 0);
        EXPECT_NE(result["reason"].get<std::string>().find(c.says), std::string::npos) << result["reason"];
    }
}
