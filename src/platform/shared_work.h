#pragma once
// Work over many independent items, shared between the calling thread and pool threads. Under
// Wine, reads of whole files go fastest on two threads (each open, first read and close waits
// for the one wineserver; a third thread only adds to its queue) and attribute queries, which
// it answers without the server, on three.
#include <cstddef>

namespace jex {

// From how many items on the work is shared, and with how many pool threads.
struct TWorkSharing {
    size_t SharedFrom;
    int PoolHelpers;
};

// Calls each(context, i) once for every i below count: on the calling thread and, for a count
// of at least sharing.sharedFrom, on sharing.poolHelpers pool threads as well. Returns when
// every call has returned. each must not throw, and must not need COM or anything else of the
// calling thread's own.
void ForEachShared(size_t count, TWorkSharing sharing, void (*each)(void* context, size_t i), void* context) noexcept;

template <typename Each>
void ForEachShared(size_t count, TWorkSharing sharing, Each& each) noexcept {
    ForEachShared(count, sharing, [](void* context, size_t i) { (*static_cast<Each*>(context))(i); }, &each);
}

}  // namespace jex
