/*
 * Turns clock readings into tick counts and date text. The tick path moves a system clock time
 * from the 1970 epoch to the tick origin; the text path reads the current second, splits it into
 * local fields and walks the pattern once, run by run. Nothing is kept between calls.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <cstdio>

namespace {

// minDigits is a minimum width filled with zeros: 7 at width 2 gives 07, while 2024 at width 3
// stays 2024.
void AppendNumber(std::string& out, long value, int minDigits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", minDigits, value);
    out += text;
}

}  // namespace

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
    const long year = long(time.tm_year) + 1900;
    // Hours 0 and 12 both leave remainder 0 and become 12; 13 becomes 1.
    const int hour12 = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
    const bool pm = time.tm_hour >= 12;
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'y') {
            if (run == 1)
                AppendNumber(out, year % 100, 1);
            else if (run == 2)
                AppendNumber(out, year % 100, 2);
            else
                AppendNumber(out, year, int(run));
            i += run;
            continue;
        }
        int value;
        switch (c) {
            case 'M':
                value = time.tm_mon + 1;
                break;
            case 'd':
                value = time.tm_mday;
                break;
            case 'H':
                value = time.tm_hour;
                break;
            case 'h':
                value = hour12;
                break;
            case 'm':
                value = time.tm_min;
                break;
            case 's':
                value = time.tm_sec;
                break;
            case 't':
                value = -1;
                break;
            default:
                out.append(pattern.substr(i, run));
                i += run;
                continue;
        }
        // At 5 o'clock HHH is taken as two letters, then one, and gives 055.
        const int take = int(std::min<size_t>(run, 2));
        if (c == 't')
            out += take == 2 ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
        else
            AppendNumber(out, value, take);
        i += size_t(take);
    }
    return out;
}
