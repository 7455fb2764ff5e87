#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/DateTime.h"

namespace {
std::chrono::system_clock::time_point FromUnixSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// Takes calendar numbers as people write them; std::tm counts years from 1900 and months from 0,
// so March 2024 is stored as 124 and 2.
std::tm MakeTm(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
}  // namespace

TEST(DateTime, TicksCountHundredNanosecondsSinceTheYearOne) {
    using namespace std::chrono;
    EXPECT_EQ(DateTime::TicksOf(FromUnixSeconds(0)), 621355968000000000);
    // 2024-03-15 02:05:09 UTC.
    EXPECT_EQ(DateTime::TicksOf(FromUnixSeconds(1710468309)), 638460651090000000);
    // 1234567 ns are 12345.67 ticks, and the part below one tick is dropped.
    EXPECT_EQ(DateTime::TicksOf(FromUnixSeconds(1710468309) + nanoseconds(1234567)), 638460651090012345);
    // Before 1970 the fraction still rounds down to the earlier tick.
    EXPECT_EQ(DateTime::TicksOf(FromUnixSeconds(0) - nanoseconds(50)), 621355968000000000 - 1);
}

TEST(DateTime, UtcNowTicksFollowsTheSystemClock) {
    const int64_t before = DateTime::TicksOf(std::chrono::system_clock::now());
    const int64_t now = DateTime::UtcNowTicks();
    const int64_t after = DateTime::TicksOf(std::chrono::system_clock::now());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_GT(now, 638396640000000000);  // later than 2024-01-01
}

TEST(DateTime, FormatsEveryTokenAndCopiesOtherCharacters) {
    struct Case {
        std::tm time;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {MakeTm(2024, 3, 15, 2, 5, 9), "yyyyMMdd-hhmmss", "20240315-020509"},
        {MakeTm(2024, 3, 5, 0, 7, 9), "yyyyMMdd-hhmmss", "20240305-120709"},  // 00:xx is 12 AM
        {MakeTm(2024, 3, 5, 12, 30, 0), "hh:mm tt", "12:30 PM"},              // 12:xx is 12 PM
        {MakeTm(2024, 3, 5, 0, 30, 0), "h:mm tt t", "12:30 AM A"},
        {MakeTm(2024, 3, 5, 13, 5, 0), "hh h HH H tt t", "01 1 13 13 PM P"},
        {MakeTm(2024, 3, 5, 23, 59, 59), "hh:mm:ss tt", "11:59:59 PM"},
        {MakeTm(2024, 3, 5, 0, 7, 9), "H:m:s HH:mm:ss", "0:7:9 00:07:09"},
        {MakeTm(2005, 11, 25, 8, 0, 0), "d/M/y dd/MM/yy yyyy", "25/11/5 25/11/05 2005"},
        {MakeTm(2005, 1, 2, 8, 0, 0), "d.M.yy", "2.1.05"},
        {MakeTm(987, 1, 2, 8, 0, 0), "yyyy yyyyy", "0987 00987"},
        {MakeTm(2024, 3, 15, 2, 5, 9), "S_[yyyy]T.wav", "S_[2024]T.wav"},
        {MakeTm(2024, 3, 15, 2, 5, 9), "", ""},
        // Other characters are copied as they are, those that mean something to strftime too.
        {MakeTm(2024, 3, 15, 2, 5, 9), "100% %Y %% HH", "100% %Y %% 02"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTime::Format(c.pattern, c.time), c.expected) << c.pattern;
}

TEST(DateTime, FormatLocalUsesTheLocalTimeZone) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv points to; later the pointer only tells
    // set from unset.
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    auto utcNow = [] {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        gmtime_r(&now, &t);
        return DateTime::Format("yyyyMMdd-HHmm", t);
    };
    const std::string before = utcNow();
    const std::string local = DateTime::FormatLocal("yyyyMMdd-HHmm");
    const std::string after = utcNow();
    // The minute may turn between the calls, so matching either neighbour is enough.
    EXPECT_TRUE(local == before || local == after) << local;
    const std::string name = DateTime::FormatLocal("yyyyMMdd-hhmmss");
    ASSERT_EQ(name.size(), 15u) << name;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == 8) {
            EXPECT_EQ(name[i], '-') << name;
        } else {
            EXPECT_TRUE(name[i] >= '0' && name[i] <= '9') << name;
        }
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library reread TZ, or later tests would keep UTC.
    tzset();
}
