#include "app/allocator.h"

#include <cstdlib>

#include <mimalloc.h>

void ConfigureAllocator() {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return;
    mi_option_set_enabled(mi_option_large_os_pages, true);
}
