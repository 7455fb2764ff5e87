#include "CliSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "support/TestEnv.h"

namespace clitest {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string and no error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The static makes one folder for the whole process. Asking for a fresh one on each call would
// lose the link to the sounds already made.
fs::path AudioDir() {
    static const fs::path dir = testenv::FreshDir("audio");
    return dir;
}

}  // namespace

// Single quotes keep spaces and dollar signs from the shell. The path itself must not contain a
// single quote.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

Run Cli(const std::string& args, const RunIn& in) {
    static int counter = 0;
    const fs::path dir = testenv::FreshDir("run" + std::to_string(counter++));
    const fs::path tool = testenv::BinaryDir() / "talomir-cli";
    Run run;
    // A tool that hangs (on a FIFO, say) fails its test instead of stopping the run.
    const std::string out = in.stdoutTo.empty() ? Quote(dir / "out") : in.stdoutTo;
    const std::string prefix = in.shell.empty() ? "" : in.shell + "; ";
    run.status = testenv::Shell("{ " + prefix + "timeout -k 5 60 " + Quote(tool) + " " + args + " >" + out +
                                " 2>" + Quote(dir / "err") + "; }");
    run.out = Slurp(dir / "out");
    run.err = Slurp(dir / "err");
    return run;
}

void Sh(const std::string& command) {
    // ASSERT leaves only this function, so the caller goes on after a failure. The redirection is
    // added at the end of the text, so a command with an output file of its own must be wrapped in
    // braces.
    ASSERT_EQ(testenv::Shell(command + " >/dev/null 2>&1"), 0) << command;
}

fs::path Audio(const std::string& name) {
    // Filled once a sound is complete. Espeak and sox are slow next to a lookup, and many tests
    // ask for the same few names.
    static std::map<std::string, fs::path> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    const fs::path d = AudioDir();
    const fs::path out = d / (name + ".wav");
    auto word = [&](const std::string& file, const std::string& text) {
        Sh("espeak-ng -s 110 -w " + Quote(d / file) + " '" + text + "'");
        return d / file;
    };
    // sox's silence effect at both ends: espeak leaves some silence around its words.
    const std::string stripSilence = " silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse";
    if (name == "three") {
        const fs::path a = word("w1.wav", "wonderful"), b = word("w2.wav", "elephant"),
                       c = word("w3.wav", "butterfly");
        Sh("sox " + Quote(a) + " " + Quote(b) + " " + Quote(c) + " " + Quote(out) + " pad 0 0.3");
        // The first two words each get 0.8 s of silence after them and the third gets none, so the
        // joined phrase has two clear pauses between three words.
        Sh("sox " + Quote(a) + " " + Quote(d / "p1.wav") + " pad 0 0.8");
        Sh("sox " + Quote(b) + " " + Quote(d / "p2.wav") + " pad 0 0.8");
        Sh("sox " + Quote(d / "p1.wav") + " " + Quote(d / "p2.wav") + " " + Quote(c) + " " + Quote(out));
    } else if (name == "speech") {
        const fs::path w = word("speech_raw.wav", "wonderful morning");
        // The effect trims only the beginning of a sound. The chain trims, reverses, trims what
        // was the end, and reverses back.
        Sh("sox " + Quote(w) + " " + Quote(out) + stripSilence);
    } else if (name == "padded") {
        // Makes "speech" first if it is not there yet. Using the same file lets a test compare the
        // padded length with the bare one.
        Sh("sox " + Quote(Audio("speech")) + " " + Quote(out) + " pad 0.5 0.7");
    } else if (name == "short") {
        Sh("sox " + Quote(Audio("speech")) + " " + Quote(out) + " trim 0 0.8");
    } else if (name == "silence") {
        // Sox's null input has no end, so the trim is what sets the length to 3 s.
        Sh("sox -n -r 22050 -c 1 -b 16 " + Quote(out) + " trim 0 3");
    } else if (name == "reading") {
        const std::string text =
            "The old lighthouse keeper climbed the winding stairs every evening at dusk. "
            "He carried a small lamp, a flask of tea and a notebook full of weather. "
            "From the top he could see the harbour, the fishing boats and the long grey line of the coast. "
            "Some nights the fog rolled in so thickly that the beam seemed to stop a few yards from the "
            "glass. "
            "On clear nights he counted the ships and wrote their names beside the date. "
            "In the morning he walked down to the village for bread, and the children asked him about "
            "storms. "
            "He told them that the sea was never the same twice, and that this was why he loved it. "
            "When he grew too old to climb, the village built him a bench by the harbour wall.";
        // The text stands in single quotes in the command, so it must not contain an apostrophe.
        Sh("espeak-ng -s 150 -w " + Quote(d / "reading_raw.wav") + " '" + text + "'");
        Sh("sox " + Quote(d / "reading_raw.wav") + " " + Quote(out) + " trim 0 40");
    } else if (name == "imitation") {
        return made[name] = word("imitation.wav", "banana");
    } else {
        // Fails the test but does not stop it, so the caller still receives a path, to a file that
        // was not made.
        ADD_FAILURE() << "no audio named " << name;
    }
    return made[name] = out;
}

long SoxSamples(const fs::path& file) {
    const fs::path tmp = testenv::FreshDir("soxi") / "n";
    // A file that sox cannot read gives -1, which equals no real length, so a comparison with an
    // expected count fails clearly.
    if (testenv::Shell("sox --i -s " + Quote(file) + " >" + Quote(tmp)) != 0) return -1;
    return std::stol(Slurp(tmp));
}

}  // namespace clitest
