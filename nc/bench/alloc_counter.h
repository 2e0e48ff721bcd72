// Counts every allocation of a benchmark program, so a benchmark can fail when the code under test
// allocates. Include in exactly one source of the program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

inline std::atomic<long> g_allocations{0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// Fails the benchmark when anything was allocated since `before`.
inline void check_no_allocation(benchmark::State &state, long before)
{
    if (g_allocations.load() != before) {
        state.SkipWithError("the code under test allocated");
    }
}
