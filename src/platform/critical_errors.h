#pragma once
// Where a drive has no medium, the system shows "There is no disk in the drive" inside
// whatever program asked, unless the asking thread's error mode says to fail at once.
#include <windows.h>

namespace jex {

// While it lives, the calling thread's error mode includes SEM_FAILCRITICALERRORS; afterwards
// the thread has its own mode back. Held by every entry of the module's that may reach a disk,
// and at the top of every worker.
class TFailCriticalErrors {
public:
    TFailCriticalErrors() noexcept
        : set_(SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous_) != FALSE) {}
    ~TFailCriticalErrors() {
        if (set_) SetThreadErrorMode(previous_, nullptr);
    }
    TFailCriticalErrors(const TFailCriticalErrors&) = delete;
    TFailCriticalErrors& operator=(const TFailCriticalErrors&) = delete;

private:
    DWORD previous_ = 0;
    bool set_;
};

}  // namespace jex
