// The real HTTP backend on libcurl. Install() makes it the backend of Http (platform/Http.h); Shutdown()
// cancels the requests still running, waits for their workers and puts the failing backend back.
//
// Each request runs on a worker thread of its own with its own curl handle. A dropped HttpCall, or
// Shutdown, aborts the transfer from curl's progress callback within a fraction of a second.
//
// libcurl itself is opened by the first request, on its worker (net/CurlLibrary.h): installing the
// backend loads nothing. Without libcurl every request fails with a connection error that says so.
//
// Main thread only (Install, Shutdown); LibraryLoaded any thread.
#pragma once

namespace CurlHttp {

void Install();
void Shutdown();
// True once a request has loaded libcurl in this process.
bool LibraryLoaded();

}  // namespace CurlHttp
