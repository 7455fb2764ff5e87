// Memory set-up of the tool. An analysis of a long phrase makes and frees a few buffers of the
// recording's size; in a fresh process every new page of them must first be faulted in and zeroed by the
// kernel, which costs about as much as the processing itself. The tool takes every allocation, large
// ones and those of its worker threads included, from one heap that it never gives back, so a freed
// buffer's pages serve the next one instead of fresh ones, and it asks for huge pages on the start of
// that heap, which then faults in 2 MiB at a time instead of 4 KiB.
//
// Only the start: on the virtual machines measured (their balloon hands free memory back to the host), a
// fresh 2-MiB page is often one the host must back again first. Huge pages all through the heap cut a
// 60-s analysis's faults but doubled the system time of a lone 10-min or hour-long one (the figures are
// in bench/README.md).
// Linux and glibc only; each step does nothing where it is not available.
#pragma once

#include <cstddef>

namespace cli {

// Every allocation comes from the main heap (no mapping of its own for a large block, no heap of a
// thread's own), freed memory stays there for the next allocation (the process is short-lived), and the
// first `hugeBytes` of heap growth are marked for transparent huge pages. Call first, before any thread
// starts.
void PrepareHeap(size_t hugeBytes);

}  // namespace cli
