// The real HTTP backend on libcurl. Install() makes it the backend of Http (platform/Http.h); Shutdown()
// cancels the requests still running, waits for them and puts the failing backend back. Shutdown comes
// before the job runner's (platform/JobRunner.h).
//
// Each request is a job of the shared runner's blocking lane, with its own curl handle: a request that
// hangs never holds up the processing, which runs on the other lane. A request that waits for a free
// worker of its lane keeps its time-out, counted from the Post. A dropped HttpCall, Shutdown, or the
// runner's shutdown aborts the transfer within a fraction of a second; a request cancelled before it began
// ends as a connection error.
//
// Main thread only (Install, Shutdown).
#pragma once

namespace CurlHttp {

void Install();
void Shutdown();

}  // namespace CurlHttp
