#pragma once
// Holds a slim reader/writer lock for a scope, shared or exclusive, so that a throwing copy
// inside the scope still lets go of it.
#include <windows.h>

namespace jex {

template <void(WINAPI* Acquire)(PSRWLOCK), void(WINAPI* Release)(PSRWLOCK)>
class TSrwGuard {
public:
    explicit TSrwGuard(SRWLOCK& lock) noexcept : lock_(lock) { Acquire(&lock_); }
    ~TSrwGuard() { Release(&lock_); }
    TSrwGuard(const TSrwGuard&) = delete;
    TSrwGuard& operator=(const TSrwGuard&) = delete;

private:
    SRWLOCK& lock_;
};

using TSharedGuard = TSrwGuard<AcquireSRWLockShared, ReleaseSRWLockShared>;
using TExclusiveGuard = TSrwGuard<AcquireSRWLockExclusive, ReleaseSRWLockExclusive>;

}  // namespace jex
