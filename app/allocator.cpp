#include "app/allocator.h"

#include <cstdlib>

#include <unistd.h>

void ConfigureAllocator(char** argv) {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return;
    if (setenv("MIMALLOC_LARGE_OS_PAGES", "1", 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Only reached when the exec failed: carry on as loaded.
}
