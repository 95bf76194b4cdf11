#include "platform/folder_watch.h"

#include <algorithm>
#include <utility>

#include "platform/srw_guard.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

// What the find data of a scan shows: names of files and folders, sizes, write times and
// attributes.
constexpr DWORD WatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                 FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

}  // namespace

TFolderWatch::TFolderWatch(ULONGLONG trustedFor) noexcept : trustedFor_(trustedFor) {}

unique_change_notification TFolderWatch::Arm(const std::wstring& folder) noexcept {
    try {
        // Each folder on its own: Wine reports nothing below a folder to a watch of its subtree.
        return unique_change_notification(FindFirstChangeNotificationW(LiteralPath(folder).c_str(), FALSE, WatchedChanges));
    } catch (...) {
        return {};
    }
}

bool TFolderWatch::AdoptedQuiet() const noexcept {
    constexpr size_t MostAtOnce = MAXIMUM_WAIT_OBJECTS;
    HANDLE handles[MostAtOnce];
    for (size_t first = 0; first < adopted_.size(); first += MostAtOnce) {
        const size_t count = std::min(adopted_.size() - first, MostAtOnce);
        for (size_t i = 0; i < count; ++i) handles[i] = adopted_[first + i].get();
        if (WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, 0) != WAIT_TIMEOUT) return false;
    }
    return true;
}

ULONGLONG TFolderWatch::ScanGeneration(const std::wstring& folder) noexcept {
    try {
        // The watches given up close outside the lock.
        std::vector<unique_change_notification> old;
        {
            const TExclusiveGuard guard(lock_);
            if (notification_ && folder_ == folder && GetTickCount64() < trustedUntil_) {
                const DWORD wait = WaitForSingleObject(notification_.get(), 0);
                if (wait == WAIT_TIMEOUT && AdoptedQuiet()) return generation_;
                // The caller's scan arms the folders below anew.
                old.swap(adopted_);
                if (wait == WAIT_TIMEOUT) return generation_ = ++lastGeneration_;
                // Armed again before the caller's scan, so that a change during it shows next time.
                if (wait == WAIT_OBJECT_0 && FindNextChangeNotification(notification_.get()))
                    return generation_ = ++lastGeneration_;
            }
            notification_.reset();
            folder_.clear();
            old.swap(adopted_);
        }
        return Rearm(folder);
    } catch (...) {
        return 0;
    }
}

void TFolderWatch::Adopt(ULONGLONG generation, std::vector<unique_change_notification> watches) noexcept {
    const TExclusiveGuard guard(lock_);
    if (generation == 0 || generation != generation_ || !notification_) return;
    // A folder that could not be watched may change unseen: nothing of the scan can be trusted.
    bool allWatched = true;
    for (const unique_change_notification& watch : watches) {
        if (!watch) allWatched = false;
    }
    if (allWatched) {
        adopted_.swap(watches);
    } else {
        generation_ = ++lastGeneration_;
    }
}

ULONGLONG TFolderWatch::Rearm(const std::wstring& folder) {
    // Outside the lock: opening a folder may take a while, and no other thread waits for it.
    unique_change_notification fresh = Arm(folder);
    if (!fresh) return 0;
    std::wstring name = folder;
    // The watches given up close outside the lock.
    std::vector<unique_change_notification> old;
    const TExclusiveGuard guard(lock_);
    // Two threads may arm at once: the last one's watch stands, and only its number tags scans.
    notification_ = std::move(fresh);
    folder_ = std::move(name);
    old.swap(adopted_);
    trustedUntil_ = GetTickCount64() + trustedFor_;
    return generation_ = ++lastGeneration_;
}

void TFolderWatch::Stop() noexcept {
    unique_change_notification old;
    std::vector<unique_change_notification> oldAdopted;
    const TExclusiveGuard guard(lock_);
    old = std::move(notification_);
    oldAdopted.swap(adopted_);
    folder_.clear();
}

}  // namespace jex
