#include "engine/core/object_pool.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VIZA_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIZA_POOL_OFF 1
#endif
#endif

namespace viza::object_pool {

#ifndef VIZA_POOL_OFF
namespace {

constexpr std::size_t granule = 16;
constexpr std::size_t largest = 1024;
constexpr std::size_t block_size = 64 * 1024;

struct SizeClass {
    char* next = nullptr;  // the unused rest of the current block
    char* end = nullptr;
    std::vector<void*> free;  // slots given back, reused last in first out
};

struct Pool {
    std::mutex mutex;
    std::array<SizeClass, largest / granule> classes;
};

// Never destroyed: objects may be released during static destruction, and the blocks are the
// process's until it ends.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

std::size_t class_of(std::size_t size) {
    return (size + granule - 1) / granule - 1;
}

}  // namespace
#endif

void* allocate(std::size_t size) {
#ifdef VIZA_POOL_OFF
    return ::operator new(size);
#else
    if (size == 0 || size > largest) {
        return ::operator new(size);
    }
    Pool& p = pool();
    const std::size_t index = class_of(size);
    const std::size_t slot = (index + 1) * granule;
    std::lock_guard lock(p.mutex);
    SizeClass& c = p.classes[index];
    if (!c.free.empty()) {
        void* out = c.free.back();
        c.free.pop_back();
        return out;
    }
    if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < slot) {
        // Blocks start at a cache line, so that objects whose size is a multiple of 64 bytes
        // (a GameObject) each start at one too.
        c.next = static_cast<char*>(::operator new (block_size, std::align_val_t{64}));
        c.end = c.next + block_size;
    }
    void* out = c.next;
    c.next += slot;
    return out;
#endif
}

void release(void* p, std::size_t size) noexcept {
    if (!p) {
        return;
    }
#ifdef VIZA_POOL_OFF
    (void)size;
    ::operator delete(p);
#else
    if (size == 0 || size > largest) {
        ::operator delete(p);
        return;
    }
    Pool& pl = pool();
    std::lock_guard lock(pl.mutex);
    try {
        pl.classes[class_of(size)].free.push_back(p);
    } catch (...) {
        // No room to remember the slot: it stays unused, nothing else is lost.
    }
#endif
}

}  // namespace viza::object_pool
