#include "platform/web/WebCompat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#if defined(_LIBCPP_VERSION)

namespace {

// The digits and the decimal exponent of a finite non-zero value, as printf's "%.*e" writes them.
struct Decimal {
    std::string digits;  // without the point, first digit non-zero
    int exponent = 0;    // of the first digit
};

Decimal Parse(const char* text) {  // "d.ddde±xx" without a sign
    Decimal d;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') d.digits += *p;
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    return d;
}

template <typename T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (last - first < std::ptrdiff_t(text.size())) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// Non-finite values and zero are written alike in every format but hex's precision.
bool Special(double value, std::string& out) {
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
        return true;
    }
    if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

std::string Scientific(const Decimal& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) out += '.' + d.digits.substr(1);
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return out + exponent;
}

// A whole number is written with all its digits, as printf's "%.0f" does (1e23 is 99999999999999991611392).
std::string Fixed(const Decimal& d, double value) {
    const int n = int(d.digits.size());
    if (d.exponent < 0) return "0." + std::string(size_t(-d.exponent - 1), '0') + d.digits;
    if (n <= d.exponent + 1) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return d.digits.substr(0, size_t(d.exponent + 1)) + '.' + d.digits.substr(size_t(d.exponent + 1));
}

// The fewest significant digits that read back to the value.
template <typename T>
Decimal Shortest(T value) {
    char text[64];
    for (int digits = 1;; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
        if (digits >= std::numeric_limits<T>::max_digits10 || ReadBack<T>(text) == value) break;
    }
    return Parse(text);
}

template <typename T>
std::to_chars_result ShortestChars(char* first, char* last, T value, std::chars_format format) {
    std::string out;
    if (Special(double(value), out)) return Put(first, last, out);
    const bool negative = std::signbit(value);
    const T magnitude = std::fabs(value);
    if (format == std::chars_format::hex) {
        char text[64];
        std::snprintf(text, sizeof text, "%a", double(magnitude));
        out = text + 2;  // without "0x"
    } else if (magnitude == 0) {
        out = format == std::chars_format::scientific ? "0e+00" : "0";
    } else {
        const Decimal d = Shortest(magnitude);
        const std::string scientific = Scientific(d), fixed = Fixed(d, double(magnitude));
        if (format == std::chars_format::scientific)
            out = scientific;
        else if (format == std::chars_format::fixed)
            out = fixed;
        else
            out = fixed.size() <= scientific.size() ? fixed : scientific;
    }
    return Put(first, last, negative ? '-' + out : out);
}

std::to_chars_result PrecisionChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
    std::string out;
    if (Special(value, out)) return Put(first, last, out);
    if (precision < 0) precision = 6;
    const char* pattern = format == std::chars_format::fixed        ? "%.*f"
                          : format == std::chars_format::scientific ? "%.*e"
                          : format == std::chars_format::hex        ? "%.*a"
                                                                    : "%.*g";
    const int size = std::snprintf(nullptr, 0, pattern, precision, value);
    out.resize(size_t(size) + 1);
    std::snprintf(out.data(), out.size(), pattern, precision, value);
    out.resize(size_t(size));
    if (format == std::chars_format::hex) out.erase(out.find("0x"), 2);
    return Put(first, last, out);
}

bool StartsWith(const char* p, const char* last, const char* word) {
    for (; *word; ++p, ++word)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the number that begins at p in from_chars' syntax, or nullptr.
const char* Scan(const char* p, const char* last, std::chars_format format) {
    if (StartsWith(p, last, "inf")) return StartsWith(p, last, "infinity") ? p + 8 : p + 3;
    if (StartsWith(p, last, "nan")) {
        const char* end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (Digit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z'))) ++q;
            if (q != last && *q == ')') end = q + 1;
        }
        return end;
    }
    if (format == std::chars_format::hex) return nullptr;  // not used by the game
    const char* q = p;
    bool digits = false;
    while (q != last && Digit(*q)) ++q, digits = true;
    if (q != last && *q == '.') {
        ++q;
        while (q != last && Digit(*q)) ++q, digits = true;
    }
    if (!digits) return nullptr;
    const bool scientific = (unsigned(format) & unsigned(std::chars_format::scientific)) != 0;
    const bool fixed = (unsigned(format) & unsigned(std::chars_format::fixed)) != 0;
    if (scientific && q != last && (*q | 0x20) == 'e') {
        const char* e = q + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        if (e != last && Digit(*e)) {
            while (e != last && Digit(*e)) ++e;
            return e;
        }
    }
    return scientific && !fixed ? nullptr : q;  // scientific alone needs the exponent
}

template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value, std::chars_format format) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* end = Scan(p, last, format);
    if (!end) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    const T result = ReadBack<T>(text.c_str());
    // A result that is subnormal but not zero is in range (strtod reports those too).
    if (errno == ERANGE && (result == 0 || std::isinf(result))) return {end, std::errc::result_out_of_range};
    value = result;
    return {end, std::errc{}};
}

}  // namespace

_LIBCPP_BEGIN_NAMESPACE_STD

#if _LIBCPP_VERSION < 14000
to_chars_result to_chars(char* first, char* last, float value) {
    return ShortestChars(first, last, value, chars_format::general);
}
to_chars_result to_chars(char* first, char* last, double value) {
    return ShortestChars(first, last, value, chars_format::general);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return ShortestChars(first, last, value, format);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return ShortestChars(first, last, value, format);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    return PrecisionChars(first, last, double(value), format, precision);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return PrecisionChars(first, last, value, format, precision);
}
#endif

from_chars_result from_chars(const char* first, const char* last, float& value, chars_format format) {
    return FromChars(first, last, value, format);
}
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
    return FromChars(first, last, value, format);
}

_LIBCPP_END_NAMESPACE_STD

#endif  // _LIBCPP_VERSION
