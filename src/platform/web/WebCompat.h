// What the game uses of the standard libraries that the browser build's lack: libc++ 13's floating-point
// to_chars / from_chars, and Linux's renameat2 (here always "not supported", which the
// callers already handle). The browser build includes this header ahead of every C++ source (see
// cmake/WebLibraries.cmake); elsewhere the libraries have them and this header is not used.
//
// The conversions behave as the standard's: the shortest form that reads back to the same value (fixed or
// scientific, whichever is shorter, fixed on a tie), the given precision in the given format, and
// from_chars with its syntax (no leading '+' or blanks, "inf", "infinity", "nan") and its errors (invalid
// argument, result out of range, the value left as it was).
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(_LIBCPP_VERSION)

_LIBCPP_BEGIN_NAMESPACE_STD

#if _LIBCPP_VERSION < 14000
to_chars_result to_chars(char* first, char* last, float value);
to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, float value, chars_format format);
to_chars_result to_chars(char* first, char* last, double value, chars_format format);
to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision);
to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision);
#endif

from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format format = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format format = chars_format::general);

_LIBCPP_END_NAMESPACE_STD

#endif  // _LIBCPP_VERSION

#if defined(__EMSCRIPTEN__) && !defined(RENAME_NOREPLACE)
#define RENAME_NOREPLACE (1 << 0)
inline int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif
