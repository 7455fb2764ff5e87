// The calendar clock: the UTC time as 100-ns ticks since 0001-01-01 00:00 (proleptic Gregorian), and the
// local date and time formatted with a custom pattern.
//
// Pattern letters (a run of one letter is one token):
//   yyyy year (4 digits, more letters pad more)   yy year mod 100, 2 digits   y year mod 100
//   MM month 01..12   M 1..12      dd day 01..31    d 1..31
//   HH hour 00..23    H 0..23      hh hour 01..12   h 1..12 (12-hour clock: 00:xx and 12:xx are 12)
//   mm minute 00..59  m 0..59      ss second 00..59 s 0..59
//   tt AM/PM          t A/P
// A longer run of M, d, H, h, m, s or t is read two letters at a time. Every other character is copied.
// "yyyyMMdd-hhmmss" gives names such as 20240315-020509. The numbers are written by strftime.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

class DateTime {
  public:
    // Ticks at 1970-01-01 00:00 UTC.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    static int64_t UtcNowTicks();
    // The ticks of a point of the system clock.
    static int64_t TicksOf(std::chrono::system_clock::time_point time);

    // The current local time (the OS time zone) formatted with the pattern.
    static std::string FormatLocal(std::string_view pattern);
    // A broken-down time formatted with the pattern (tm_year counts from 1900, tm_mon from 0).
    static std::string Format(std::string_view pattern, const std::tm& time);
};
