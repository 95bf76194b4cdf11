#pragma once
// Tells a scan of a folder whether the folder may have changed since an earlier scan, from
// the system's change notification: a menu whose folder did not change needs no scan.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex {

class TFolderWatch {
public:
    // A watch is trusted that long after it was armed, then armed anew: a folder renamed or
    // replaced as a whole tells the old watch nothing.
    // Not inline: every watch is a static object, made by a call from its object's start-up
    // code rather than by a copy of these members' set-up there.
    explicit TFolderWatch(ULONGLONG trustedFor) noexcept;
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // A number to tag a scan of folder that starts now. As long as a later call gives the
    // same number, no name, size, write time or attribute in the folder (nor in the folders
    // adopted for the number) has changed since. 0, which tags nothing, when the folder cannot
    // be watched.
    ULONGLONG ScanGeneration(const std::wstring& folder) noexcept;
    // The watches of folders below the watched one that the scan tagged generation armed, each
    // before it listed its folder: a change in any of them ends the generation too. A scan of
    // an older generation adopts nothing.
    void Adopt(ULONGLONG generation, std::vector<unique_change_notification> watches) noexcept;
    void Stop() noexcept;

    // A watch of one folder's names, sizes, write times and attributes, for Adopt; empty when
    // the folder cannot be watched.
    static unique_change_notification Arm(const std::wstring& folder) noexcept;

private:
    ULONGLONG Rearm(const std::wstring& folder);
    bool AdoptedQuiet() const noexcept;

    const ULONGLONG trustedFor_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::wstring folder_;
    unique_change_notification notification_;
    ULONGLONG trustedUntil_ = 0;
    ULONGLONG generation_ = 0;
    ULONGLONG lastGeneration_ = 0;
    std::vector<unique_change_notification> adopted_;
};

}  // namespace jex
