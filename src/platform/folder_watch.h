#pragma once
// Tells a scan of a folder whether the folder may have changed since an earlier scan, from
// the system's change notification: a menu whose folder did not change needs no scan.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace jex {

class FolderWatch {
public:
    // A watch is trusted that long after it was armed, then armed anew: a folder renamed or
    // replaced as a whole tells the old watch nothing.
    explicit FolderWatch(ULONGLONG trustedFor) noexcept : trustedFor_(trustedFor) {}
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // A number to tag a scan of folder that starts now. As long as a later call gives the
    // same number, no name, size, write time or attribute in the folder has changed since.
    // 0, which tags nothing, when the folder cannot be watched.
    ULONGLONG ScanGeneration(const std::wstring& folder) noexcept;
    void Stop() noexcept;

private:
    ULONGLONG Rearm(const std::wstring& folder);

    const ULONGLONG trustedFor_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::wstring folder_;
    unique_change_notification notification_;
    ULONGLONG trustedUntil_ = 0;
    ULONGLONG generation_ = 0;
    ULONGLONG lastGeneration_ = 0;
};

}  // namespace jex
