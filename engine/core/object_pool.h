#pragma once

#include <cstddef>

namespace viza::object_pool {

// Storage for scene objects and components, by size class: objects of one size are carved one
// after another out of 64 KB blocks, so the thousands of agents of a crowd (their objects, their
// colliders, nav agents and behaviours) each lie in memory in the order they were made, and the
// services and the frame loop, which walk them in that order, stream memory instead of chasing
// scattered allocations. A freed slot goes to the next object of its size class. Sizes above
// 1 KB, and every size in sanitizer builds (whose checks need the global allocator), come from
// the global operator new. Thread-safe.
void* allocate(std::size_t size);
// `size` is the one given to allocate.
void release(void* p, std::size_t size) noexcept;

}  // namespace viza::object_pool
