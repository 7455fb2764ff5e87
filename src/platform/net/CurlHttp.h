// The real HTTP backend on libcurl. Install() makes it the backend of Http (platform/Http.h); Shutdown()
// cancels the requests still running, waits for their workers and puts the failing backend back.
//
// Each request runs on a worker thread of its own with its own curl handle. A dropped HttpCall, or
// Shutdown, aborts the transfer from curl's progress callback within a fraction of a second.
//
// Main thread only (Install, Shutdown).
#pragma once

namespace CurlHttp {

void Install();
void Shutdown();

}  // namespace CurlHttp
