#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/Log.h"

namespace {

// The soname of libcurl 7.x and 8.x; TALOMIR_LIBCURL names another file (a test points it at none).
constexpr const char* kSoname = "libcurl.so.4";

std::atomic<bool> loaded{false};

template <typename F>
bool Resolve(void* handle, const char* name, F& out, std::string& error) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out && error.empty()) error = std::string("libcurl has no ") + name;
    return out != nullptr;
}

CurlLibrary Load() {
    CurlLibrary lib;
    const char* env = std::getenv("TALOMIR_LIBCURL");
    const std::string file = env && *env ? env : kSoname;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lib.error = "libcurl (" + file +
                    ") cannot be loaded, so no HTTPS request can be made: " + (why ? why : "not found") +
                    " (Debian: apt-get install libcurl4)";
        Log::Error("Http: " + lib.error);
        return lib;
    }
    std::string error;
    Resolve(handle, "curl_global_init", lib.global_init, error);
    Resolve(handle, "curl_easy_init", lib.easy_init, error);
    Resolve(handle, "curl_easy_setopt", lib.easy_setopt, error);
    Resolve(handle, "curl_easy_getinfo", lib.easy_getinfo, error);
    Resolve(handle, "curl_easy_cleanup", lib.easy_cleanup, error);
    Resolve(handle, "curl_easy_strerror", lib.easy_strerror, error);
    Resolve(handle, "curl_multi_init", lib.multi_init, error);
    Resolve(handle, "curl_multi_add_handle", lib.multi_add_handle, error);
    Resolve(handle, "curl_multi_remove_handle", lib.multi_remove_handle, error);
    Resolve(handle, "curl_multi_perform", lib.multi_perform, error);
    Resolve(handle, "curl_multi_poll", lib.multi_poll, error);
    Resolve(handle, "curl_multi_info_read", lib.multi_info_read, error);
    Resolve(handle, "curl_multi_cleanup", lib.multi_cleanup, error);
    if (error.empty() && lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) error = "curl_global_init failed";
    if (!error.empty()) {
        // A library of another make under the name: nothing of it is used.
        lib = CurlLibrary{};
        lib.error = "libcurl (" + file + ") is not usable, so no HTTPS request can be made: " + error;
        Log::Error("Http: " + lib.error);
        return lib;
    }
    loaded.store(true, std::memory_order_release);
    return lib;
}

}  // namespace

const CurlLibrary& Curl() {
    // A function-local static: its initialisation runs once, and other threads wait for it.
    static const CurlLibrary lib = Load();
    return lib;
}

bool CurlLoaded() {
    return loaded.load(std::memory_order_acquire);
}
