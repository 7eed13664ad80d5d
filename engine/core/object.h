#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/object_pool.h"

namespace viza {

class Object;

namespace detail {
// Shared by an object and every handle to it. The object clears `target` when it is destroyed,
// so every handle reads as null from then on.
struct Lifeline {
    Object* target = nullptr;
};
}  // namespace detail

// Thrown when code dereferences a null or destroyed handle. The engine catches it around every
// callback and logs it with the object and callback that failed, then carries on.
class NullReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of everything that lives in the scene graph and can be referred to by a handle.
class Object {
public:
    Object() : lifeline_(std::make_shared<detail::Lifeline>(detail::Lifeline{this})) {}
    virtual ~Object() { lifeline_->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<detail::Lifeline>& lifeline() const { return lifeline_; }

    // Objects and components are kept together by size (see object_pool.h).
    static void* operator new(std::size_t size) { return object_pool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept {
        object_pool::release(p, size);
    }

private:
    std::shared_ptr<detail::Lifeline> lifeline_;
};

// A handle to a GameObject or a component: never dangles. Once its target is destroyed (at the end
// of the frame that asked for it), `get()` returns nullptr, `bool` is false and `->` throws
// NullReference instead of touching freed memory. Copies are cheap (one shared count).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
        : life_(target ? static_cast<const Object*>(target)->lifeline() : nullptr), ptr_(target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return life_ && life_->target ? ptr_ : nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { *this = Ref(); }

private:
    T& checked() const {
        T* p = get();
        if (!p) {
            throw NullReference("use of a missing or destroyed object reference");
        }
        return *p;
    }
    std::shared_ptr<detail::Lifeline> life_;
    T* ptr_ = nullptr;
};

}  // namespace viza
