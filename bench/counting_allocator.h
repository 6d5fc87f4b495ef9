// Counts the process's heap allocations: malloc and its relatives are replaced in the benchmark
// executable that links counting_allocator.cpp (operator new goes through malloc), and nowhere
// else.
#pragma once

// Allocations (malloc, calloc, realloc, aligned allocations) since the process started.
long AllocationCount();
// The same for the calling thread only.
long ThreadAllocationCount();

// While on, every allocation of the calling thread prints the call stack that made it on standard error (to find what
// allocates; the printing itself allocates nothing).
void TraceAllocations(bool on);

// While set on the calling thread, `watcher` runs at each allocation of that thread (not for
// allocations it makes itself); null removes it.
void WatchAllocations(void (*watcher)());
