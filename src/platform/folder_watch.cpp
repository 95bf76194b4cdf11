#include "platform/folder_watch.h"

#include <utility>

#include "platform/srw_guard.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

// What the find data of a scan shows: names, sizes, write times and attributes.
constexpr DWORD WatchedChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

}  // namespace

ULONGLONG FolderWatch::ScanGeneration(const std::wstring& folder) noexcept {
    try {
        {
            const ExclusiveGuard guard(lock_);
            if (notification_ && folder_ == folder && GetTickCount64() < trustedUntil_) {
                const DWORD wait = WaitForSingleObject(notification_.get(), 0);
                if (wait == WAIT_TIMEOUT) return generation_;
                // Armed again before the caller's scan, so that a change during it shows next time.
                if (wait == WAIT_OBJECT_0 && FindNextChangeNotification(notification_.get()))
                    return generation_ = ++lastGeneration_;
            }
            notification_.reset();
            folder_.clear();
        }
        return Rearm(folder);
    } catch (...) {
        return 0;
    }
}

ULONGLONG FolderWatch::Rearm(const std::wstring& folder) {
    // Outside the lock: opening a folder may take a while, and no other thread waits for it.
    unique_change_notification fresh(FindFirstChangeNotificationW(LiteralPath(folder).c_str(), FALSE, WatchedChanges));
    if (!fresh) return 0;
    std::wstring name = folder;
    const ExclusiveGuard guard(lock_);
    // Two threads may arm at once: the last one's watch stands, and only its number tags scans.
    notification_ = std::move(fresh);
    folder_ = std::move(name);
    trustedUntil_ = GetTickCount64() + trustedFor_;
    return generation_ = ++lastGeneration_;
}

void FolderWatch::Stop() noexcept {
    unique_change_notification old;
    const ExclusiveGuard guard(lock_);
    old = std::move(notification_);
    folder_.clear();
}

}  // namespace jex
