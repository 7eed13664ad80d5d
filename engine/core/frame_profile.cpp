/*
 * Accumulates seconds and call counts per phase and per service hook, plus a separate total for
 * whole frames. Both timed add overloads find or create their entry through one lookup, and reset
 * clears entries and frame totals together.
 */
#include "engine/core/frame_profile.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/service.h"

namespace viza {

namespace {

// "viza::PhysicsWorld" -> "PhysicsWorld": the names are for people reading a benchmark.
std::string short_type_name(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> full(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && full ? full.get() : type.name();
    const std::string prefix = "viza::";
    if (name.starts_with(prefix)) {
        name.erase(0, prefix.size());
    }
    return name;
}

}  // namespace

void FrameProfile::reset() {
    keys_.clear();
    entries_.clear();
    frames_ = 0;
    frame_seconds_ = 0;
}

// keys_ and entries_ run in parallel, index for index, so both must grow and be cleared together.
// The name callable runs only when a key is first seen, which spares repeated calls the demangling
// and string building.
template <class Name>
FrameProfile::Entry& FrameProfile::entry(Key key, Name&& name) {
    // A few dozen entries at most: a linear search beats hashing here.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].who == key.who && keys_[i].what == key.what) {
            return entries_[i];
        }
    }
    keys_.push_back(key);
    entries_.push_back({name(), 0, 0});
    return entries_.back();
}

void FrameProfile::add(const char* phase, Clock::duration spent) {
    Entry& e = entry({nullptr, phase}, [phase] { return std::string(phase); });
    e.seconds += std::chrono::duration<double>(spent).count();
    ++e.calls;
}

// Keyed by the service's address, so two instances of one type get separate entries under the same
// label.
void FrameProfile::add(const Service& service, const char* hook, Clock::duration spent) {
    Entry& e =
        entry({&service, hook}, [&] { return short_type_name(typeid(service)) + "." + hook; });
    e.seconds += std::chrono::duration<double>(spent).count();
    ++e.calls;
}

void FrameProfile::add_frame(Clock::duration spent) {
    ++frames_;
    frame_seconds_ += std::chrono::duration<double>(spent).count();
}

}  // namespace viza
