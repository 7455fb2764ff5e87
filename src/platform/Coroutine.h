// The coroutine library's names in std, also where the standard library still ships them only as the
// coroutines technical specification's <experimental/coroutine> (libc++ before 14, which the browser
// build's compiler brings).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
