#include "app/allocator.h"

#include <cstdint>
#include <cstdlib>

#include <mimalloc.h>

#include "base/platform.h"

namespace {

// mimalloc takes memory from the system in segments aligned to their size (32 MB in the 2.x series).
constexpr uintptr_t kSegmentSize = uintptr_t{32} << 20;

}  // namespace

void ConfigureAllocator() {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return;
    mi_option_set_enabled(mi_option_large_os_pages, true);
    // The segment the libraries' start-up allocations went to was taken before the option was set:
    // it is advised here, so that the small allocations filling it come in huge pages too. Advice
    // on memory that is not mapped is refused and changes nothing.
    void* probe = mi_malloc(16);
    const uintptr_t segment = reinterpret_cast<uintptr_t>(probe) & ~(kSegmentSize - 1);
    mi_free(probe);
    AdviseHugePages(reinterpret_cast<void*>(segment), kSegmentSize, kSegmentSize);
}
