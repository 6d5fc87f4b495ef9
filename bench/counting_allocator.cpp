// The C library's allocator, counted. glibc exports its own allocator under __libc_* names; the
// definitions here take the place of malloc and its relatives for the whole process (the shared
// libraries' calls included) and forward to them.
#include "counting_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <execinfo.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<long> g_Allocations{0};
thread_local bool t_Trace = false;
thread_local bool t_InTrace = false;
thread_local long t_Allocations = 0;
thread_local void (*t_Watcher)() = nullptr;
thread_local bool t_InWatcher = false;

void PrintStack()
{
    t_InTrace = true;  // backtrace may allocate once (loading the unwinder): not traced
    void* frames[32];
    const int n = backtrace(frames, 32);
    static const char RULE[] = "---- allocation\n";
    (void)!write(2, RULE, sizeof RULE - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_InTrace = false;
}

void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_Allocations;
    if (t_Trace && !t_InTrace)
        PrintStack();
    if (t_Watcher != nullptr && !t_InWatcher) {
        t_InWatcher = true;
        t_Watcher();
        t_InWatcher = false;
    }
}

}  // namespace

void TraceAllocations(bool on)
{
    t_Trace = on;
}

void WatchAllocations(void (*watcher)())
{
    t_Watcher = watcher;
}

long AllocationCount()
{
    return g_Allocations.load(std::memory_order_relaxed);
}

long ThreadAllocationCount()
{
    return t_Allocations;
}

extern "C" {

void* malloc(size_t size) noexcept
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    Count();
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept
{
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    Count();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *out = pointer;
    return 0;
}

}  // extern "C"
