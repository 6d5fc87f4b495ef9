// Counts the process's heap allocations: malloc and its relatives are replaced in the benchmark
// executable that links counting_allocator.cpp (operator new goes through malloc), and nowhere
// else.
#pragma once

// Allocations (malloc, calloc, realloc, aligned allocations) since the process started.
long AllocationCount();
