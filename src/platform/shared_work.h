#pragma once
// Work over many independent items, shared between the calling thread and pool threads: Wine
// answers the file calls of three threads nearly twice as fast as those of one.
#include <cstddef>

namespace jex {

// Calls each(context, i) once for every i below count: on the calling thread and, for a count
// of at least sharedFrom, on two pool threads as well. Returns when every call has returned.
// each must not throw, and must not need COM or anything else of the calling thread's own.
void ForEachShared(size_t count, size_t sharedFrom, void (*each)(void* context, size_t i), void* context) noexcept;

template <typename Each>
void ForEachShared(size_t count, size_t sharedFrom, Each& each) noexcept {
    ForEachShared(count, sharedFrom, [](void* context, size_t i) { (*static_cast<Each*>(context))(i); }, &each);
}

}  // namespace jex
