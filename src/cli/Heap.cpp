#include "cli/Heap.h"

#include <malloc.h>

namespace cli {

void PrepareHeap() {
    // A block glibc maps on its own is returned to the kernel when freed, and the next one is fresh
    // memory again; a thread's own heap is such a mapping too.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    // -1: the heap never shrinks.
    mallopt(M_TRIM_THRESHOLD, -1);
}

}  // namespace cli
