// Memory set-up of the tool. An analysis of a long phrase makes and frees a few buffers of the
// recording's size; in a fresh process every new page of them must first be faulted in and zeroed by the
// kernel, which costs about as much as the processing itself. The tool takes every allocation, large
// ones and those of its worker threads included, from one heap that it never gives back, so a freed
// buffer's pages serve the next one instead of fresh ones.
//
// Huge pages (MADV_HUGEPAGE on the heap) are not asked for: on the virtual machines measured (their
// balloon hands free memory back to the host), a fresh 2-MiB page is one the host must first back
// again, and an hour-long analysis spent 2.5 times the system time it spends on 4-KiB pages (the
// figures are in bench/README.md).
// Linux and glibc only; each step does nothing where it is not available.
#pragma once

namespace cli {

// Every allocation comes from the main heap (no mapping of its own for a large block, no heap of a
// thread's own) and freed memory stays there for the next allocation (the process is short-lived).
// Call first, before any thread starts.
void PrepareHeap();

}  // namespace cli
