#include "store/bookmark_list.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "platform/file_attributes.h"
#include "platform/folder_watch.h"
#include "platform/srw_guard.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "platform/window_class_name.h"
#include "store/install_folder.h"
#include "store/shortcut_cache.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"

namespace jex {

namespace {

constexpr DWORD ScannedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    0x08 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;

// The locale's sort key of a name, case ignored: comparing keys bytewise orders names as
// CompareStringW does, at a fraction of its cost per comparison.
std::string SortKeyOf(const std::wstring& name) {
    const int length = static_cast<int>(name.size());
    auto mapInto = [&](char* key, int size) {
        return LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.data(), length, reinterpret_cast<LPWSTR>(key),
                            size);
    };
    // One call for the keys that fit the buffer, those of names up to about a hundred
    // characters; the size is asked only for the others.
    char buffer[256];
    int size = mapInto(buffer, static_cast<int>(sizeof buffer));
    if (size > 0) return std::string(buffer, static_cast<size_t>(size));
    size = mapInto(nullptr, 0);
    if (size <= 0) return {};
    std::string key(static_cast<size_t>(size), '\0');
    size = mapInto(key.data(), size);
    key.resize(static_cast<size_t>(std::max(size, 0)));
    return key;
}

void SortForDisplay(TBookmarkList& list) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(SortKeyOf(list[i].Name), i);
    // The place in the scan breaks ties: names whose keys are equal keep their scan order.
    std::sort(keys.begin(), keys.end());
    TBookmarkList sorted;
    sorted.reserve(list.size());
    for (const auto& key : keys) sorted.push_back(std::move(list[key.second]));
    list = std::move(sorted);
}

// The shortcut files of one name, as the file system spells them and finds them.
struct NameFiles {
    TShortcutFile link;
    std::wstring urlName;
};

enum class ShortcutExtension { None, Link, Url };

ShortcutExtension ExtensionOf(const std::wstring& fileName) {
    if (fileName.size() <= 4) return ShortcutExtension::None;
    const std::wstring_view extension = std::wstring_view(fileName).substr(fileName.size() - 4);
    if (SameNameIgnoringCase(extension, L".lnk")) return ShortcutExtension::Link;
    if (SameNameIgnoringCase(extension, L".url")) return ShortcutExtension::Url;
    return ShortcutExtension::None;
}

// One pass over the folder; its own test of the extension, so that an 8.3 alias ("x.lnkx" is
// also "X~1.LNK") never makes a file a bookmark. Folders are never bookmarks.
std::vector<NameFiles> ShortcutFilesByName() {
    std::map<std::wstring, NameFiles, NameIgnoringCaseLess> names;
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileW(LiteralPath(work::BookmarksFolder + L"*").c_str(), &entry));
    if (!find) return {};
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !PassesAttributeFilter(entry.dwFileAttributes)) continue;
        const std::wstring fileName = entry.cFileName;
        const ShortcutExtension extension = ExtensionOf(fileName);
        if (extension == ShortcutExtension::None) continue;
        NameFiles& files = names[fileName.substr(0, fileName.size() - 4)];
        if (extension == ShortcutExtension::Url) {
            files.urlName = fileName;
        } else {
            const ULONGLONG size = (ULONGLONG{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
            files.link = {fileName, size, entry.ftLastWriteTime};
        }
    } while (FindNextFileW(find.get(), &entry));
    std::vector<NameFiles> byName;
    byName.reserve(names.size());
    for (auto& [name, files] : names) byName.push_back(std::move(files));
    return byName;
}

TBookmarkKind KindOf(TTargetState state, DWORD recordedAttributes) {
    switch (state) {
        case TTargetState::File:
            return bkFile;
        case TTargetState::Folder:
            return bkFolder;
        case TTargetState::Unknown:
            // Not known in time: the shortcut's own record of its target stands in.
            return (recordedAttributes & FILE_ATTRIBUTE_DIRECTORY) ? bkFolder : bkFile;
        default:
            return bkMissing;
    }
}

bool SameNameFiles(const NameFiles& left, const NameFiles& right) noexcept {
    return SameShortcutFile(left.link, right.link) && left.urlName == right.urlName;
}

// The last list made and what it was made of: a menu that finds the same files, whose
// targets are all there as before, gives the same list without reading, building and sorting
// it again. Shared and never changed once made, so a menu holds it without copying it.
struct ListMemo {
    std::wstring folder;
    std::vector<NameFiles> files;
    std::vector<std::wstring> targets;
    std::vector<TTargetState> states;
    TBookmarkList list;
    // The watch's number of the last scan that found these files; a menu with the same
    // number needs no scan.
    mutable std::atomic<ULONGLONG> generation;

    bool UnchangedSince(ULONGLONG scanGeneration) const {
        return scanGeneration != 0 && generation == scanGeneration && folder == work::BookmarksFolder;
    }
    bool SameScan(const std::vector<NameFiles>& scan) const {
        return folder == work::BookmarksFolder &&
               std::equal(files.begin(), files.end(), scan.begin(), scan.end(), SameNameFiles);
    }
};

// Lists stay trusted a few seconds at most without a scan.
constexpr ULONGLONG ScanTrust = 5000;
FolderWatch bookmarksWatch(ScanTrust);

SRWLOCK memoLock = SRWLOCK_INIT;
std::shared_ptr<const ListMemo> lastList;

std::shared_ptr<const ListMemo> LastList() {
    const SharedGuard guard(memoLock);
    return lastList;
}

void KeepList(std::shared_ptr<const ListMemo> memo) {
    const ExclusiveGuard guard(memoLock);
    lastList.swap(memo);
}

// The time one menu gives the system's searches for moved targets; shortcuts past it wait,
// kept, for a later menu.
constexpr ULONGLONG MovedTargetSearchBudget = 250;

// The live bookmark of a shortcut whose target is missing: where the system's search finds
// the target now. A provably dead one is deleted.
bool ReviveOrPrune(const std::wstring& linkFileName, TBookmark& bookmark, ULONGLONG searchDeadline) {
    if (!TargetIsProvablyGone(bookmark.Target) || GetTickCount64() >= searchDeadline) return false;
    const std::wstring linkFile = work::BookmarksFolder + linkFileName;
    const std::wstring moved = FindMovedTarget(linkFile);
    const TBookmarkKind kind = KindOfTarget(moved);
    if (kind != bkMissing) {
        bookmark.Kind = kind;
        bookmark.Target = moved;
        return true;
    }
    DeleteFileW(LiteralPath(linkFile).c_str());
    return false;
}

// The list of one scan, its shortcuts read (or taken from the cache) and their targets checked
// now; sets searched when a missing target was looked for or its shortcut deleted.
TBookmarkList ListOfScan(const std::vector<NameFiles>& names, const std::vector<TShortcutReading>& readings,
                         const std::vector<TTargetState>& states, bool& searched) {
    TBookmarkList list;
    const ULONGLONG searchDeadline = GetTickCount64() + MovedTargetSearchBudget;
    size_t link = 0;
    for (const NameFiles& files : names) {
        if (!files.link.FileName.empty()) {
            const TShortcutReading& reading = readings[link];
            const TTargetState state = states[link];
            ++link;
            const std::wstring& fileName = files.link.FileName;
            TBookmark bookmark = {fileName.substr(0, fileName.size() - 4), KindOf(state, reading.RecordedAttributes),
                                  reading.Target};
            // A file that is no shell link, or names no target, says nothing about one.
            const bool named = reading.WellFormed && !reading.Target.empty();
            if (named && bookmark.Kind == bkMissing) searched = true;
            if (named && (bookmark.Kind != bkMissing || ReviveOrPrune(fileName, bookmark, searchDeadline))) {
                list.push_back(std::move(bookmark));
                continue;
            }
        }
        if (!files.urlName.empty()) list.push_back({files.urlName.substr(0, files.urlName.size() - 4), bkInternet, {}});
    }
    SortForDisplay(list);
    return list;
}

}  // namespace

bool PassesAttributeFilter(DWORD attributes) { return (attributes & ~ScannedAttributes) == 0; }

bool TargetIsProvablyGone(const std::wstring& target) {
    // A target that filled the path buffer may have been cut short, and one with a wildcard
    // ('?' is also what a lossy conversion leaves) names no one file: its absence says nothing.
    if (target.size() >= MAX_PATH - 1 || target.find_first_of(L"*?") != std::wstring::npos) return false;
    const std::wstring root = DriveRootOf(target);
    return !root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_FIXED && FolderExists(root);
}

TBookmarkList RefreshBookmarkList() {
    if (!BookmarksFolderIsUsable()) return {};
    // Taken before the scan: a change during it shows in the next menu.
    const ULONGLONG generation = bookmarksWatch.ScanGeneration(work::BookmarksFolder);
    const std::shared_ptr<const ListMemo> last = LastList();
    const bool folderUnchanged = last && last->UnchangedSince(generation);
    std::vector<NameFiles> names;
    if (!folderUnchanged) names = ShortcutFilesByName();
    // Files unchanged since the last list read as they did then: only their targets may have changed.
    const bool sameScan = folderUnchanged || (last && last->SameScan(names));
    std::vector<TTargetState> states;
    if (sameScan) {
        last->generation = generation;
        states = CheckTargets(last->targets);
        if (states == last->states) return last->list;
        if (folderUnchanged) names = last->files;
    }
    std::vector<TShortcutFile> links;
    for (const NameFiles& files : names) {
        if (!files.link.FileName.empty()) links.push_back(files.link);
    }
    const std::vector<TShortcutReading> readings = ReadBookmarkShortcuts(links);
    std::vector<std::wstring> targets;
    for (const TShortcutReading& reading : readings) targets.push_back(reading.Target);
    if (!sameScan) states = CheckTargets(targets);
    bool searched = false;
    TBookmarkList list = ListOfScan(names, readings, states, searched);
    // A missing target waits for a search or goes: the next menu looks at it again.
    if (!searched)
        KeepList(std::shared_ptr<const ListMemo>(
            new ListMemo{work::BookmarksFolder, std::move(names), std::move(targets), std::move(states), list, generation}));
    return list;
}

void ForgetLastBookmarkList() noexcept {
    KeepList(nullptr);
    bookmarksWatch.Stop();
}

bool InlineMenuFor(const TBookmarkList& list) {
    return list.size() > 5 && WindowClassName(GetActiveWindow()).StartsWith("bosa_sdm");
}

bool IsBookmarked(const TBookmarkList& list, const std::wstring& selectedPath) {
    return std::any_of(list.begin(), list.end(), [&](const TBookmark& bookmark) { return bookmark.Target == selectedPath; });
}

void RemoveBookmark(const TBookmarkList& list, const std::wstring& selectedPath) {
    if (!BookmarksFolderIsUsable()) return;
    for (const TBookmark& bookmark : list) {
        const std::wstring linkFile = work::BookmarksFolder + bookmark.Name + L".lnk";
        // Read again: the menu may have stood open while the shortcut changed.
        const std::wstring target = bookmark.Kind == bkInternet ? std::wstring() : ResolveShortcut(linkFile);
        if (target != selectedPath) continue;
        // An empty target is an internet bookmark: there is no link of this bookmark to delete.
        if (!target.empty()) DeleteFileW(LiteralPath(linkFile).c_str());
        return;
    }
}

}  // namespace jex
