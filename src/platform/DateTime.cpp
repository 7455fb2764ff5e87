#include "platform/DateTime.h"

#include <algorithm>
#include <ctime>

// Floor rounds towards the past on both sides of 1970: 150 ns after it adds 1 tick, 50 ns before
// it adds -1 rather than 0.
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
    // Every field is a number, written here rather than by strftime: the browser build's strftime knows
    // neither glibc's "%-d" (no padding) nor a width. AM/PM are written here too, so that they never
    // follow a locale.
    const bool pm = time.tm_hour >= 12;
    const int year = time.tm_year + 1900;
    auto number = [](int value, size_t width) {
        std::string digits = std::to_string(value);
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        return digits;
    };
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'y') {
            // y and yy: the year of the century; more letters: the whole year padded to that many digits.
            out += run <= 2 ? number(((year % 100) + 100) % 100, run) : number(year, run);
            i += run;
            continue;
        }
        static const struct {
            char letter;
            int std::tm::*field;
            int add;
        } kTokens[] = {{'M', &std::tm::tm_mon, 1},  {'d', &std::tm::tm_mday, 0}, {'H', &std::tm::tm_hour, 0},
                       {'h', &std::tm::tm_hour, 0}, {'m', &std::tm::tm_min, 0},  {'s', &std::tm::tm_sec, 0}};
        const auto token = std::find_if(std::begin(kTokens), std::end(kTokens),
                                        [c](const auto& t) { return t.letter == c; });
        const size_t take = std::min<size_t>(run, 2);
        if (c == 't') {
            out += take == 2 ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
        } else if (token != std::end(kTokens)) {
            int value = time.*(token->field) + token->add;
            if (c == 'h') value = value % 12 == 0 ? 12 : value % 12;  // 00:xx is 12 AM
            out += number(value, take);
        } else {
            out.append(run, c);
            i += run;
            continue;
        }
        i += take;
    }
    return out;
}
