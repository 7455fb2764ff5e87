#include "platform/DateTime.h"

#include <algorithm>
#include <ctime>

int64_t DateTime::TicksOf(std::chrono::system_clock::time_point time) {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return kUnixEpochTicks + std::chrono::floor<Ticks>(time.time_since_epoch()).count();
}

int64_t DateTime::UtcNowTicks() {
    return TicksOf(std::chrono::system_clock::now());
}

std::string DateTime::FormatLocal(std::string_view pattern) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Format(pattern, local);
}

std::string DateTime::Format(std::string_view pattern, const std::tm& time) {
    // The pattern becomes one strftime format (glibc's: "%-d" leaves out the padding, "%05Y" pads the
    // year to five digits). AM/PM are written here, not by %p, so that they never follow a locale.
    const bool pm = time.tm_hour >= 12;
    std::string format;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'y') {
            format += run == 1 ? "%-y" : run == 2 ? "%y" : "%0" + std::to_string(run) + "Y";
            i += run;
            continue;
        }
        static const struct {
            char letter;
            const char *one, *two;  // the conversions of one letter and of two
        } kTokens[] = {{'M', "%-m", "%m"}, {'d', "%-d", "%d"}, {'H', "%-H", "%H"},
                       {'h', "%-I", "%I"}, {'m', "%-M", "%M"}, {'s', "%-S", "%S"}};
        const auto token = std::find_if(std::begin(kTokens), std::end(kTokens),
                                        [c](const auto& t) { return t.letter == c; });
        const size_t take = std::min<size_t>(run, 2);
        if (c == 't') {
            format += take == 2 ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
        } else if (token != std::end(kTokens)) {
            format += take == 2 ? token->two : token->one;
        } else {
            for (size_t k = 0; k < run; ++k) format += c == '%' ? "%%" : std::string(1, c);
            i += run;
            continue;
        }
        i += take;
    }
    if (format.empty()) return {};
    // strftime gives 0 when the text does not fit (no pattern here writes nothing).
    std::string out(format.size() * 4 + 32, '\0');
    for (;;) {
        if (const size_t n = std::strftime(out.data(), out.size(), format.c_str(), &time); n > 0) {
            out.resize(n);
            return out;
        }
        if (out.size() > (size_t(1) << 20)) return {};
        out.resize(out.size() * 2);
    }
}
