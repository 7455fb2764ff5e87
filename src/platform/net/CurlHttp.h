// The real HTTP backend on libcurl. Install() makes it the backend of Http (platform/Http.h); Shutdown()
// cancels the requests still running, waits for them and puts the failing backend back. Shutdown comes
// before the job runner's (platform/JobRunner.h).
//
// Each request is a job of the shared runner's blocking lane, with its own curl handle: a request that
// hangs never holds up the processing, which runs on the other lane. The lane runs
// JobRunner::kBlockingWorkers requests at once (the game makes one at a time); a further one waits for a
// worker, and its time-out counts from the Post: when it has passed by the time a worker takes the
// request, the request ends as a time-out at once. A dropped HttpCall, Shutdown, or the runner's shutdown
// aborts the transfer within a fraction of a second; a request cancelled before it began ends as a
// connection error.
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
