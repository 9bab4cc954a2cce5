#pragma once
// The programs' memory comes from mimalloc, with its arenas advised for transparent huge pages (the
// kernel grants them to regions advised for it). A conversion touches tens of megabytes once; taking
// them in 4 KB page faults costs more than the parsing does: a 100,000-card VCF -> CSV takes 24,000
// page faults with glibc's allocator and a few hundred this way.
//
// mimalloc reads its options when the program is loaded, before main, so the first call starts the
// program again with MIMALLOC_LARGE_OS_PAGES=1 in its environment (one exec, about a millisecond)
// unless the variable is already set; a user's MIMALLOC_LARGE_OS_PAGES=0 keeps small pages. When the
// program cannot be started again it simply goes on with small pages. tessaro-convert calls it only
// for a job that holds much memory (convert_main.cpp): a second start costs several milliseconds,
// more than a streamed CSV conversion gains from huge pages.
void ConfigureAllocator(char** argv);
