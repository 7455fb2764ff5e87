// libcurl, opened with dlopen when the first request needs it: the game's first frame pays neither for
// libcurl nor for the two dozen libraries it brings (TLS, HTTP/2, IDN, LDAP, Kerberos, SSH ...), and a
// game without libcurl installed runs on with requests that fail with a message saying so.
//
// Curl() loads the library and calls curl_global_init once per process, the first time it is called (on a
// request's worker thread: the main thread never waits for it); later calls return the same table. The
// library stays loaded until the process ends. Any thread.
#pragma once

#include <curl/curl.h>

#include <string>

struct CurlLibrary {
    // Empty when the library was loaded and initialised; else why not (the functions below are then null).
    std::string error;

    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd*, unsigned int, int, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;

    bool ok() const { return error.empty(); }
};

// The library's functions, loaded on the first call (see above).
const CurlLibrary& Curl();
// True once Curl() has loaded the library.
bool CurlLoaded();
