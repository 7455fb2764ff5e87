// talomir-cli's command line: the input is split at NUL bytes into the words after the program's name and
// parsed by the tool's own command line, every command and option as main() has them. A parse that
// succeeds stops before its command runs (the commands have targets of their own), so only the parsing,
// the help and the usage lines are fuzzed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "platform/Log.h"

namespace {
struct Parsed {};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    // Help lines are of no use here (scripts/fuzz.sh closes standard error too, -close_fd_mask=3).
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"talomir-cli"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (words.size() < 64) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    bool verbose = false;
    const auto line = cli::MakeToolCommandLine(verbose);
    try {
        const int status = line->Run(int(words.size()), argv.data(), [] { throw Parsed{}; });
        // Help, version and bad command lines end here: 0 or 1, nothing else.
        if (status != 0 && status != 1) __builtin_trap();
    } catch (const Parsed&) {
    }
    return 0;
}
