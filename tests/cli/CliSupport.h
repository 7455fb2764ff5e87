// Helpers of the tool's tests: running the built talomir-cli, and test speech made with espeak-ng and sox.
// Audio is generated on first use into the process's temporary home and shared by the tests of the
// process (each CTest case is its own process, so each makes only what it uses).
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace clitest {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// How a run is started: `shell` runs first in the same shell ("ulimit -f 100"); `stdoutTo` replaces the
// captured standard output with that file ("/dev/full"; Run::out is then empty).
struct RunIn {
    std::string shell;
    std::string stdoutTo;
};

// Runs talomir-cli with the arguments (already shell-quoted where needed), for at most a minute (status 124
// when it hangs).
Run Cli(const std::string& args, const RunIn& in = {});

// Runs a shell command; fails the test when it fails.
void Sh(const std::string& command);

std::string Quote(const std::filesystem::path& p);

// Generated audio, by name:
//   "three"     three words with clear pauses between them;
//   "padded"    one word, its own silence removed, then 0.5 s of silence before and 0.7 s after;
//   "speech"    the word of "padded" without the padding;
//   "short"     0.8 s of speech;
//   "silence"   3 s of digital silence;
//   "reading"   about 40 s of read text;
//   "imitation" a short word used as the solve of any slice.
std::filesystem::path Audio(const std::string& name);

// Duration in samples reported by `sox --i -s`.
long SoxSamples(const std::filesystem::path& file);

}  // namespace clitest
