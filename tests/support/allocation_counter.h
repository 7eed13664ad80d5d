#pragma once

// Counts every allocation the program makes, by replacing the global operator new, so that a test
// or a benchmark can show a piece of code allocates nothing. Include it in exactly one source file
// of a program (the replacements are definitions, which may not be inline).

#include <atomic>
#include <cstdlib>
#include <new>

namespace viza::test {
inline std::atomic<long> allocations{0};
}  // namespace viza::test

void* operator new(std::size_t size) {
    viza::test::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// GCC sees free() meet operator new's pointer; here new is malloc, so they do match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
