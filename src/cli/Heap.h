// Memory set-up of the tool. An analysis of a long phrase makes and frees a few buffers of the
// recording's size; in a fresh process every new page of them must first be faulted in and zeroed by the
// kernel, which costs about as much as the processing itself. The tool takes every allocation, large
// ones and those of its worker threads included, from one heap that it never gives back, and asks for
// huge pages on that heap, so its buffers fault in 2 MiB at a time instead of 4 KiB and a freed buffer's
// pages serve the next one.
// Linux and glibc only; each step does nothing where it is not available.
#pragma once

#include <cstddef>

namespace cli {

// Every allocation comes from the main heap (no mapping of its own for a large block, no heap of a
// thread's own), freed memory stays there for the next allocation (the process is short-lived), and the
// first `bytes` of heap growth are marked for transparent huge pages. Only address space is taken until
// it is used. Call first, before any thread starts.
void PrepareHeap(size_t bytes);

}  // namespace cli
