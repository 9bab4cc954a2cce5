#pragma once
// The programs' memory comes from mimalloc, with its arenas advised for transparent huge pages (the
// kernel grants them to regions advised for it). A conversion touches tens of megabytes once; taking
// them in 4 KB page faults costs more than the parsing does: a 100,000-card VCF -> CSV takes 24,000
// page faults with glibc's allocator and a few hundred this way.
//
// The option is set inside the running program, before the first large allocation: mimalloc looks
// at it whenever it takes memory from the system, so nothing has to start twice (the one segment
// taken before is advised directly). A user's MIMALLOC_LARGE_OS_PAGES (0 keeps small pages) is
// left to mimalloc, which reads it itself.
void ConfigureAllocator();
