// What the game uses of the standard libraries that the browser build's lack: libc++ 13's floating-point
// to_chars / from_chars and std::jthread, and Linux's renameat2 (here always "not supported", which the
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

#if !defined(__cpp_lib_jthread)
// A thread joined when it is destroyed or assigned over. Unlike the standard's it has no stop token: the
// game's threads stop by themselves.
class jthread {
  public:
    using id = thread::id;
    using native_handle_type = thread::native_handle_type;

    jthread() noexcept = default;
    template <typename F, typename... Args, typename = enable_if_t<!is_same_v<remove_cvref_t<F>, jthread>>>
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...) {}
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (thread_.joinable()) thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread() {
        if (thread_.joinable()) thread_.join();
    }

    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }
    void detach() { thread_.detach(); }
    id get_id() const noexcept { return thread_.get_id(); }
    native_handle_type native_handle() { return thread_.native_handle(); }
    void swap(jthread& other) noexcept { thread_.swap(other.thread_); }
    static unsigned hardware_concurrency() noexcept { return thread::hardware_concurrency(); }

  private:
    thread thread_;
};
#endif

_LIBCPP_END_NAMESPACE_STD

#endif  // _LIBCPP_VERSION

#if defined(__EMSCRIPTEN__) && !defined(RENAME_NOREPLACE)
#define RENAME_NOREPLACE (1 << 0)
inline int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif
