#include "platform/DateTime.h"

#include <algorithm>
#include <cstdio>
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
    // The numbers are written here, not by strftime: its padding flags ("%-d", "%05Y") are glibc's own,
    // and the browser build's C library writes them out as they stand. AM/PM never follow a locale.
    const bool pm = time.tm_hour >= 12;
    const int year = time.tm_year + 1900;
    const int hour12 = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
    std::string out;
    auto number = [&out](int value, int width) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*d", width, value);
        out += digits;
    };
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'y') {
            // y: the year in the century unpadded, yy: two digits, yyy and more: the whole year padded.
            if (run <= 2)
                number(year % 100, int(run));
            else
                number(year, int(run));
            i += run;
            continue;
        }
        static const struct {
            char letter;
            int std::tm::*field;
            int add;
        } kTokens[] = {{'M', &std::tm::tm_mon, 1},
                       {'d', &std::tm::tm_mday, 0},
                       {'H', &std::tm::tm_hour, 0},
                       {'m', &std::tm::tm_min, 0},
                       {'s', &std::tm::tm_sec, 0}};
        const auto token = std::find_if(std::begin(kTokens), std::end(kTokens),
                                        [c](const auto& t) { return t.letter == c; });
        const size_t take = std::min<size_t>(run, 2);
        if (c == 't') {
            out += take == 2 ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
        } else if (c == 'h') {
            number(hour12, int(take));
        } else if (token != std::end(kTokens)) {
            number(time.*(token->field) + token->add, int(take));
        } else {
            out.append(run, c);
            i += run;
            continue;
        }
        i += take;
    }
    return out;
}
