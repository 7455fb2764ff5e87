// Memory set-up of the tool. An analysis of a long phrase makes and frees a few buffers of the
// recording's size; in a fresh process every new page of them must first be faulted in and zeroed by the
// kernel, which costs about as much as the processing itself. The tool keeps freed memory in its heap
// and asks for huge pages on it, so those buffers fault in 2 MiB at a time instead of 4 KiB.
// Linux and glibc only; each step does nothing where it is not available.
#pragma once

#include <cstddef>

namespace cli {

// Freed buffers stay in the heap for the next allocation (the process is short-lived), and the first
// `bytes` of heap growth are marked for transparent huge pages. Call first.
void PrepareHeap(size_t bytes);

}  // namespace cli
