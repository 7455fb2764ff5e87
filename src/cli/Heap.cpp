#include "cli/Heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace cli {

void PrepareHeap(size_t hugeBytes) {
    // A block glibc maps on its own is returned to the kernel when freed, and the next one is fresh
    // memory again; a thread's own heap is such a mapping too.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    // -1: the heap never shrinks.
    mallopt(M_TRIM_THRESHOLD, -1);
    constexpr uintptr_t kHuge = 2u << 20;
    void* block = std::malloc(hugeBytes);
    if (!block) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + hugeBytes) & ~(kHuge - 1);
    // Untouched, and back at the top of the heap at once.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
}

}  // namespace cli
