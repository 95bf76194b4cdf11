#include "sources/recent_folders.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/folder_watch.h"
#include "platform/item_list.h"
#include "platform/srw_guard.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "store/bookmark_list.h"
#include "store/shortcut_cache.h"
#include "store/target_check.h"

namespace jex {
namespace {

// Its shortcuts, newest first.
struct TRecentScan {
    std::wstring Folder;
    ULONGLONG Generation;
    std::vector<TShortcutFile> Files;
};

// Scans stay trusted a few seconds at most, as the bookmarks folder's do.
constexpr ULONGLONG ScanTrust = 5000;
TFolderWatch recentWatch(ScanTrust);
TShortcutCache recentShortcuts;

SRWLOCK recentLock = SRWLOCK_INIT;
std::wstring recentFolder;
// The system has been asked (or a test told where), and recentFolder holds the answer.
bool recentFolderKnown = false;
std::shared_ptr<const TRecentScan> lastScan;
// How many of the newest shortcuts the last menu read: the next one reads as many, which the
// cache then holds already.
std::atomic<size_t> lastRead{0};

// A file of the scan by its write time; equal times keep the scan's order.
struct TWritten {
    FILETIME Time;
    size_t Place;
};

int NewerFirst(const void* left, const void* right) {
    const auto& a = *static_cast<const TWritten*>(left);
    const auto& b = *static_cast<const TWritten*>(right);
    const LONG order = CompareFileTime(&b.Time, &a.Time);
    return order != 0 ? order : a.Place < b.Place ? -1 : a.Place > b.Place;
}

std::vector<TShortcutFile> ShortcutsNewestFirst(const std::wstring& folder) {
    std::vector<TShortcutFile> files;
    std::wstring pattern = folder;
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileExW(LiteralPath(pattern).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                            nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return files;
    do {
        // A shortcut whose content is not on this machine would be fetched, one whose name is a
        // link may lead to another drive: neither is read.
        const TScanEntry scanned = ClassifyScanEntry(entry);
        if (scanned.Kind != TScanEntryKind::Link || scanned.ReadOffThread) continue;
        TShortcutFile file;
        file.FileName = entry.cFileName;
        file.Size = (ULONGLONG{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
        file.LastWrite = entry.ftLastWriteTime;
        file.Attributes = entry.dwFileAttributes;
        // Copies, here and below: the module holds the vector's copying insert already, and a
        // few short names cost less to copy than the moving insert's code.
        files.push_back(file);
    } while (FindNextFileW(find.get(), &entry));
    // qsort: the module has no sort of its own for this type, and needs none.
    std::vector<TWritten> order(files.size());
    for (size_t i = 0; i < files.size(); ++i) order[i] = {files[i].LastWrite, i};
    std::qsort(order.data(), order.size(), sizeof(TWritten), NewerFirst);
    std::vector<TShortcutFile> newest;
    for (const TWritten& file : order) newest.push_back(files[file.Place]);
    return newest;
}

std::shared_ptr<const TRecentScan> CurrentScan(const std::wstring& folder) {
    const ULONGLONG generation = recentWatch.ScanGeneration(folder);
    {
        const TSharedGuard guard(recentLock);
        if (lastScan && generation != 0 && lastScan->Generation == generation && lastScan->Folder == folder) return lastScan;
    }
    std::shared_ptr<const TRecentScan> scan(new TRecentScan{folder, generation, ShortcutsNewestFirst(folder)});
    const TExclusiveGuard guard(recentLock);
    lastScan = scan;
    return scan;
}

// The folder a shortcut's target gives: the target itself, or the folder of a target that is a
// file; empty unless the target is on a fixed drive and there. Other drives are never looked at.
std::wstring FolderOfTarget(const std::wstring& target) {
    if (!OnFixedDrive(target)) return {};
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    std::wstring folder = target;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder.erase(std::min(folder.find_last_of(L'\\'), folder.size()));
    if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    // The folder of a file in a drive's root is the root.
    if (folder.size() == 2) folder += L'\\';
    return StartsWithDriveRoot(folder) ? folder : std::wstring();
}

}  // namespace

TFolderList RecentFolders(DWORD most, const TFolderPaths& excluded) {
    TFolderList folders;
    if (most == 0) return folders;
    const std::wstring folder = RecentFolderPath();
    // A Recent folder on a share or a removable drive (a roaming profile) could stall the menu.
    if (folder.empty() || !OnFixedDrive(folder)) return folders;
    const std::shared_ptr<const TRecentScan> scan = CurrentScan(folder);
    const size_t count = scan->Files.size();
    // Several shortcuts often give one folder: twice as many as the folders, then twice more.
    size_t reading = std::min(count, std::max<size_t>(lastRead, size_t{most} * 2));
    size_t looked = 0;
    for (;;) {
        std::vector<TShortcutFile> newest;
        for (size_t i = 0; i < reading; ++i) newest.push_back(scan->Files[i]);
        const std::vector<TShortcutReading> readings = recentShortcuts.Read(folder, newest, GetTickCount64());
        for (; looked < reading && folders.size() < most; ++looked) {
            const TShortcutReading& shortcut = readings[looked];
            if (!shortcut.WellFormed || shortcut.Target.empty()) continue;
            std::wstring path = FolderOfTarget(shortcut.Target);
            if (path.empty() || HoldsFolder(excluded, path) || HoldsFolder(folders, path)) continue;
            std::wstring name = FolderDisplayName(path);
            folders.push_back({std::move(path), std::move(name)});
        }
        if (folders.size() >= most || reading == count) break;
        reading = std::min(count, reading * 2);
    }
    lastRead = reading;
    return folders;
}

std::wstring RecentFolderPath() {
    {
        const TSharedGuard guard(recentLock);
        if (recentFolderKnown) return recentFolder;
    }
    std::wstring folder;
    unique_task_text path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Recent, KF_FLAG_DONT_VERIFY, nullptr, path.put())) && path) folder = path.get();
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    SetRecentFolderPath(folder);
    return folder;
}

void SetRecentFolderPath(const std::wstring& folder) {
    const TExclusiveGuard guard(recentLock);
    recentFolder = folder;
    recentFolderKnown = true;
}

unsigned long RecentShortcutReadCount() noexcept { return recentShortcuts.ReadCount(); }

void ForgetRecentFolders() noexcept {
    {
        const TExclusiveGuard guard(recentLock);
        recentFolder.clear();
        recentFolderKnown = false;
        lastScan.reset();
    }
    lastRead = 0;
    recentWatch.Stop();
    recentShortcuts.Forget();
    ForgetFolderDisplayNames();
}

}  // namespace jex
