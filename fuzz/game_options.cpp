// The game's command line: the input is split at NUL bytes into the words after the program's name.
// Whatever they are, the parse gives one line saying what is wrong, or values the game can use.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    for (size_t from = 0; from <= input.size() && args.size() < 64;) {
        const size_t end = std::min(input.find('\0', from), input.size());
        args.push_back(input.substr(from, end - from));
        from = end + 1;
    }
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.ok()) return 0;
    const GameOptions& o = parsed.options;
    if (o.windowWidth < 100 || o.windowWidth > 16384 || o.windowHeight < 100 || o.windowHeight > 16384)
        __builtin_trap();
    if (o.frames < 0) __builtin_trap();
    if (!o.language.empty() && o.language != "en" && o.language != "ru") __builtin_trap();
    if ((!o.donationUrl.empty() || !o.donationCa.empty()) && !o.checkDonation) __builtin_trap();
    return 0;
}
