#pragma once
// What a jump into a dialog leaves for its restore timer: the control typed into, the text
// to type back and the timer, with the lock around them. One a process: the timer outlives
// the menu object whose jump started it.
#include <windows.h>

#include <string>

namespace jex {

class TPendingRestore {
public:
    TPendingRestore() noexcept;
    ~TPendingRestore();
    TPendingRestore(const TPendingRestore&) = delete;
    TPendingRestore& operator=(const TPendingRestore&) = delete;

    // Held around every look at the state below, never across a wait or a shell call.
    // Re-entrant: a control's handler may call in again.
    class TLock {
    public:
        explicit TLock(TPendingRestore& restore) noexcept : restore_(restore) { EnterCriticalSection(&restore_.section_); }
        ~TLock() { LeaveCriticalSection(&restore_.section_); }
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        TPendingRestore& restore_;
    };

    // DllCanUnloadNow's question: a pending restore's timer and the watch on its control call
    // back into the module.
    bool KeepsModuleLoaded() const noexcept { return RestoreTimerId != 0; }

    // The text typed back; empty when none was saved (a "Browse For Folder" dialog).
    std::wstring SavedEditText;
    // Not 0 while a restore is pending.
    UINT_PTR RestoreTimerId = 0;
    // The control the pending restore will type into; set together with RestoreTimerId.
    HWND Control = nullptr;

private:
    CRITICAL_SECTION section_;
};

// The process's one pending restore.
extern TPendingRestore PendingRestore;

}  // namespace jex
