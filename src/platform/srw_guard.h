#pragma once
// Holds a slim reader/writer lock for a scope, shared or exclusive, so that a throwing copy
// inside the scope still lets go of it.
#include <windows.h>

namespace jex {

template <void(WINAPI* Acquire)(PSRWLOCK), void(WINAPI* Release)(PSRWLOCK)>
class SrwGuard {
public:
    explicit SrwGuard(SRWLOCK& lock) noexcept : lock_(lock) { Acquire(&lock_); }
    ~SrwGuard() { Release(&lock_); }
    SrwGuard(const SrwGuard&) = delete;
    SrwGuard& operator=(const SrwGuard&) = delete;

private:
    SRWLOCK& lock_;
};

using SharedGuard = SrwGuard<AcquireSRWLockShared, ReleaseSRWLockShared>;
using ExclusiveGuard = SrwGuard<AcquireSRWLockExclusive, ReleaseSRWLockExclusive>;

}  // namespace jex
