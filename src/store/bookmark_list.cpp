#include "store/bookmark_list.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

#include "module/shared_state.h"
#include "platform/file_attributes.h"
#include "platform/folder_watch.h"
#include "platform/srw_guard.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "store/bookmark_file.h"
#include "store/folder_worker.h"
#include "store/install_folder.h"
#include "store/shortcut_cache.h"
#include "store/shortcut_deletion.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"

namespace jex {

namespace {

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

// A bookmark's key for display: the place of its group in four bytes, most significant first
// (a group's bookmarks after the groups in it, the top level's last), then its name's sort key.
std::string DisplayKeyOf(unsigned place, const std::wstring& name) {
    std::string key = {static_cast<char>(place >> 24), static_cast<char>(place >> 16), static_cast<char>(place >> 8),
                       static_cast<char>(place)};
    key += SortKeyOf(name);
    return key;
}

using TKeyedPlaces = std::vector<std::pair<std::string, size_t>>;

int KeyOrder(const void* left, const void* right) {
    const auto& a = **static_cast<const TKeyedPlaces::value_type* const*>(left);
    const auto& b = **static_cast<const TKeyedPlaces::value_type* const*>(right);
    const int keys = a.first.compare(b.first);
    return keys != 0 ? keys : a.second < b.second ? -1 : a.second > b.second;
}

// The places of keys in the order of their keys, equal keys in the order of their places.
// qsort of pointers to them: std::sort's code for the pairs would be the module's largest
// template.
std::vector<size_t> PlacesInKeyOrder(const TKeyedPlaces& keys) {
    std::vector<const TKeyedPlaces::value_type*> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = &keys[i];
    std::qsort(order.data(), order.size(), sizeof order[0], KeyOrder);
    std::vector<size_t> places(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) places[i] = order[i]->second;
    return places;
}

// keys: a display key for each bookmark of the list, with its place in the scan, which breaks
// ties: names whose keys are equal keep their scan order.
void SortForDisplay(TBookmarkList& list, const TKeyedPlaces& keys) {
    TBookmarkList sorted;
    sorted.reserve(list.size());
    for (const size_t place : PlacesInKeyOrder(keys)) sorted.push_back(std::move(list[place]));
    list = std::move(sorted);
}

// The shortcut files of one name, as the file system spells them and finds them.
struct TNameFiles {
    TShortcutFile Link;
    std::wstring UrlName;
    // Where its folder's bookmarks stand in display order: after the groups in the folder.
    unsigned Place = 0;
};

TScanEntryKind KindOfName(std::wstring_view fileName) {
    if (fileName.size() <= 4) return TScanEntryKind::None;
    const std::wstring_view extension = fileName.substr(fileName.size() - 4);
    if (SameNameIgnoringCase(extension, L".lnk")) return TScanEntryKind::Link;
    if (SameNameIgnoringCase(extension, L".url")) return TScanEntryKind::Url;
    return TScanEntryKind::None;
}

// One pass over a folder and one over each of its groups (depth first, in display order),
// each folder's watch armed before it is listed; its own test of the extension, so that an
// 8.3 alias ("x.lnkx" is also "X~1.LNK") never makes a file a bookmark. File names hold their
// groups' paths.
class TTreeScan {
public:
    explicit TTreeScan(std::vector<unique_change_notification>& watches) noexcept : watches_(watches) {}

    std::vector<TNameFiles> Files() {
        std::vector<TNameFiles> found;
        ListFolder({}, 0, found);
        return found;
    }

private:
    void ListFolder(const std::wstring& group, int depth, std::vector<TNameFiles>& found) {
        const std::wstring folder = BookmarksFolderPath(group);
        // The bookmarks folder itself is the watch's own.
        if (depth > 0) watches_.push_back(TFolderWatch::Arm(folder));
        std::map<std::wstring, TNameFiles, TNameIgnoringCaseLess> names;
        // The groups' names, keyed for display: at each level by their names' sort keys, ties by
        // the names themselves.
        std::vector<std::pair<std::string, size_t>> groups;
        std::vector<std::wstring> groupNames;
        {
            WIN32_FIND_DATAW entry;
            const unique_find find(FindFirstFileW(LiteralPath(folder + L"*").c_str(), &entry));
            if (!find) return;
            do {
                const TScanEntry scanned = ClassifyScanEntry(entry);
                if (scanned.Kind == TScanEntryKind::None) continue;
                if (scanned.Kind == TScanEntryKind::Group) {
                    if (depth >= GroupDepth) continue;
                    groupNames.push_back(std::wstring(entry.cFileName));
                    const std::wstring& name = groupNames.back();
                    std::string key = SortKeyOf(name);
                    key += '\0';
                    key.append(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
                    groups.emplace_back(std::move(key), groupNames.size() - 1);
                    continue;
                }
                const std::wstring fileName = group + entry.cFileName;
                TNameFiles& files = names[fileName.substr(0, fileName.size() - 4)];
                if (scanned.Kind == TScanEntryKind::Url) {
                    files.UrlName = fileName;
                } else {
                    const ULONGLONG size = (ULONGLONG{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
                    files.Link = {fileName, size, entry.ftLastWriteTime, entry.dwFileAttributes, scanned.ReadOffThread};
                }
            } while (FindNextFileW(find.get(), &entry));
        }
        const size_t first = found.size();
        for (auto& [name, files] : names) found.push_back(std::move(files));
        for (const size_t at : PlacesInKeyOrder(groups)) ListFolder(group + groupNames[at] + L'\\', depth + 1, found);
        // The groups' bookmarks, numbered as they finished, come before the folder's own.
        const unsigned place = ++places_;
        for (size_t i = first; i < first + names.size(); ++i) found[i].Place = place;
    }

    std::vector<unique_change_notification>& watches_;
    unsigned places_ = 0;
};

// A file's name below the bookmarks folder as its group and its name without the extension.
void SplitFileName(const std::wstring& fileName, TBookmark& bookmark) {
    const size_t slash = fileName.rfind(L'\\');
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    bookmark.Group.assign(fileName, 0, start);
    bookmark.Name.assign(fileName, start, fileName.size() - start - 4);
}

TBookmarkKind KindOf(TTargetState state, DWORD recordedAttributes) {
    switch (state) {
        case TTargetState::File:
            return bkFile;
        case TTargetState::Folder:
            return bkFolder;
        case TTargetState::Unknown:
            // Not known: the shortcut's own record of its target stands in.
            return (recordedAttributes & FILE_ATTRIBUTE_DIRECTORY) ? bkFolder : bkFile;
        default:
            return bkMissing;
    }
}

// The same file, attributes included: a read-only bit cleared is a change of the folder.
bool SameFileAndAttributes(const TShortcutFile& left, const TShortcutFile& right) noexcept {
    return SameShortcutFile(left, right) && left.Attributes == right.Attributes;
}

bool SameNameFiles(const TNameFiles& left, const TNameFiles& right) noexcept {
    return SameFileAndAttributes(left.Link, right.Link) && left.UrlName == right.UrlName;
}

// The last list made and what it was made of: a menu that finds the same files, whose
// targets are all there as before, gives the same list without reading, building and sorting
// it again. Shared and never changed once made, so a menu holds it without copying it.
struct TListMemo {
    std::wstring Folder;
    std::vector<TNameFiles> Files;
    std::vector<std::wstring> Targets;
    std::vector<TTargetState> States;
    TBookmarkList List;
    // The watch's number of the last scan that found these files; a menu with the same
    // number needs no scan.
    mutable std::atomic<ULONGLONG> Generation;

    bool UnchangedSince(ULONGLONG scanGeneration) const {
        return scanGeneration != 0 && Generation == scanGeneration && Folder == shared::BookmarksFolder;
    }
    bool SameScan(const std::vector<TNameFiles>& scan) const {
        return Folder == shared::BookmarksFolder &&
               std::equal(Files.begin(), Files.end(), scan.begin(), scan.end(), SameNameFiles);
    }
};

// Lists stay trusted a few seconds at most without a scan.
constexpr ULONGLONG ScanTrust = 5000;
TFolderWatch bookmarksWatch(ScanTrust);

SRWLOCK memoLock = SRWLOCK_INIT;
std::shared_ptr<const TListMemo> lastList;

std::shared_ptr<const TListMemo> LastList() {
    const TSharedGuard guard(memoLock);
    return lastList;
}

void KeepList(std::shared_ptr<const TListMemo> memo) {
    const TExclusiveGuard guard(memoLock);
    lastList.swap(memo);
}

// Dead shortcuts whose deletion failed (read-only, no right to delete): neither searched for
// nor deleted again while the file keeps its name, size, write time and attributes.
struct TFailedPrunes {
    std::wstring Folder;
    std::vector<TShortcutFile> Files;
};
SRWLOCK failedPruneLock = SRWLOCK_INIT;
TFailedPrunes failedPrunes;

bool PruneFailedBefore(const TShortcutFile& file) {
    const TSharedGuard guard(failedPruneLock);
    if (failedPrunes.Folder != shared::BookmarksFolder) return false;
    for (const TShortcutFile& failed : failedPrunes.Files) {
        if (SameFileAndAttributes(failed, file)) return true;
    }
    return false;
}

void KeepFailedPrunes(TFailedPrunes now) noexcept {
    const TExclusiveGuard guard(failedPruneLock);
    std::swap(failedPrunes, now);
}

// The time one menu gives the system's searches for moved targets; shortcuts past it wait,
// kept, for a later menu.
constexpr ULONGLONG MovedTargetSearchBudget = 250;

// A shortcut whose target is provably gone, read again through the handle that would delete it
// and judged by what it says now: listed (into bookmark) where it points somewhere live or where
// the system's search finds its target moved, deleted where that is gone too. Adds it to failed
// when it cannot be deleted. True when it is listed.
bool ReviveOrPrune(const TShortcutFile& file, const TShortcutReading& checked, TBookmark& bookmark,
                   std::vector<TShortcutFile>& failed) {
    TShortcutToDelete shortcut(BookmarksFolderPath(file.FileName), false);
    if (!shortcut.Read()) {
        // No right to delete it: that will not change by itself. Anything else (another program
        // holding it) may.
        if (shortcut.OpenError() == ERROR_ACCESS_DENIED) failed.push_back(file);
        return false;
    }
    const TShortcutReading now = ReadingOfBytes(shortcut.Bytes());
    if (!now.WellFormed || now.Target != checked.Target) {
        // Rewritten without a change of size or write time: the cache learns what it says now.
        ReplaceBookmarkShortcutReading(file, now);
        if (!now.WellFormed || now.Target.empty()) return false;
        bookmark.Target = now.Target;
        const TTargetState state = CheckTargets({now.Target})[0];
        if (state != TTargetState::Missing) {
            bookmark.Kind = KindOf(state, now.RecordedAttributes);
            return bookmark.Kind != bkMissing;
        }
    }
    const std::wstring moved = FindMovedTarget(shortcut.Bytes());
    const TTargetState movedState = moved.empty() || moved == now.Target ? TTargetState::Missing : CheckTargets({moved})[0];
    if (movedState == TTargetState::File || movedState == TTargetState::Folder) {
        bookmark.Kind = KindOf(movedState, now.RecordedAttributes);
        bookmark.Target = moved;
        return true;
    }
    if (movedState != TTargetState::Missing) return false;
    if (!shortcut.Delete()) failed.push_back(file);
    return false;
}

// The item list's own path, where it names another than the recorded target: checked with
// the targets, after them, in the order of the readings.
bool HasOwnItemListTarget(const TShortcutReading& reading) {
    return reading.ItemListTarget && !reading.ItemListTarget->empty() && *reading.ItemListTarget != reading.Target;
}

// The state of the path a shortcut's item list names (into itemList), asked of the file once
// while it keeps its stamp: the cache keeps the answer with the reading. Missing where the file
// now reads otherwise than checked, which the search for a moved target then judges.
TTargetState LearnItemListTarget(const TShortcutFile& file, const TShortcutReading& checked, std::wstring& itemList) {
    try {
        std::string bytes;
        if (!ReadBookmarkFile(BookmarksFolderPath(file.FileName), bytes, file.Size)) return TTargetState::Missing;
        TShortcutReading learned = ReadingOfBytes(bytes);
        if (!learned.WellFormed || learned.Target != checked.Target) return TTargetState::Missing;
        learned.ItemListTarget = ItemListTargetOf(bytes);
        ReplaceBookmarkShortcutReading(file, learned);
        if (!HasOwnItemListTarget(learned)) return TTargetState::Missing;
        itemList = *learned.ItemListTarget;
        return CheckTargets({itemList})[0];
    } catch (const std::bad_alloc&) {
        return TTargetState::Missing;
    }
}

// The list of one scan, its shortcuts read (or taken from the cache) and their targets checked
// now. complete: nothing was left to a later menu (a file that could not be read, a dead
// shortcut searched for, deleted or waiting for that), so the list may be kept.
TBookmarkList ListOfScan(const std::vector<TNameFiles>& names, const std::vector<TShortcutReading>& readings,
                         const std::vector<TTargetState>& states, bool& complete) {
    TBookmarkList list;
    std::vector<std::pair<std::string, size_t>> keys;
    std::vector<TShortcutFile> failed;
    const ULONGLONG searchDeadline = GetTickCount64() + MovedTargetSearchBudget;
    size_t link = 0;
    size_t itemListPlace = readings.size();
    for (const TNameFiles& files : names) {
        if (!files.Link.FileName.empty()) {
            const TShortcutReading& reading = readings[link];
            const TTargetState state = states[link];
            ++link;
            std::wstring itemList;
            TTargetState itemListState = TTargetState::Missing;
            if (HasOwnItemListTarget(reading)) {
                itemList = *reading.ItemListTarget;
                itemListState = states[itemListPlace++];
            }
            const std::wstring& fileName = files.Link.FileName;
            TBookmark bookmark = {{}, KindOf(state, reading.RecordedAttributes), reading.Target};
            SplitFileName(fileName, bookmark);
            if (!reading.BytesRead) complete = false;
            // A file that is no shell link, or names no target, says nothing about one.
            const bool named = reading.WellFormed && !reading.Target.empty();
            bool listed = named && bookmark.Kind != bkMissing;
            if (named && state == TTargetState::Missing) {
                // The file's other record of its target is no search: it is asked whatever time
                // the searches have left, and the next list checks it with the targets.
                if (!reading.ItemListTarget && !files.Link.ReadOffThread) {
                    complete = false;
                    itemListState = LearnItemListTarget(files.Link, reading, itemList);
                }
                if (itemListState == TTargetState::File || itemListState == TTargetState::Folder) {
                    bookmark.Kind = KindOf(itemListState, reading.RecordedAttributes);
                    bookmark.Target = itemList;
                    listed = true;
                } else if (PruneFailedBefore(files.Link)) {
                    failed.push_back(files.Link);
                } else {
                    complete = false;
                    if (GetTickCount64() < searchDeadline) {
                        try {
                            listed = ReviveOrPrune(files.Link, reading, bookmark, failed);
                        } catch (const std::bad_alloc&) {
                            listed = false;
                        }
                    }
                }
            }
            if (listed) {
                keys.emplace_back(DisplayKeyOf(files.Place, bookmark.Name), list.size());
                list.push_back(std::move(bookmark));
                continue;
            }
        }
        if (!files.UrlName.empty()) {
            TBookmark& bookmark = list.emplace_back(TBookmark{{}, bkInternet, {}});
            SplitFileName(files.UrlName, bookmark);
            keys.emplace_back(DisplayKeyOf(files.Place, bookmark.Name), list.size() - 1);
        }
    }
    KeepFailedPrunes({shared::BookmarksFolder, std::move(failed)});
    SortForDisplay(list, keys);
    return list;
}

bool SameTarget(const std::wstring& target, const std::wstring& path) noexcept {
    return target == path || SameNameIgnoringCase(target, path);
}

}  // namespace

std::wstring BookmarkFileOf(const TBookmark& bookmark, const wchar_t* extension) {
    return BookmarksFolderPath(bookmark.Group + bookmark.Name + extension);
}

TScanEntry ClassifyScanEntry(const WIN32_FIND_DATAW& entry) {
    const std::wstring_view name(entry.cFileName, wcsnlen(entry.cFileName, MAX_PATH));
    const TScanEntryKind kind = KindOfName(name);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (kind != TScanEntryKind::None || name == L"." || name == L".." || ReadingMayDownload(entry.dwFileAttributes)) return {};
        // Only a reparse point whose tag says it is no link holds a folder of its own (Wine
        // gives no tag for its links).
        const DWORD tag = entry.dwReserved0;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag))) return {};
        return {TScanEntryKind::Group, false};
    }
    if (kind == TScanEntryKind::None) return {};
    // The reparse tag stands in dwReserved0 when the entry is a reparse point.
    const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.dwReserved0);
    return {kind, link || ReadingMayDownload(entry.dwFileAttributes)};
}

namespace {

// The list of the bookmarks folder as it is now, from the last list where the folder's watch
// and the files' stamps tell that nothing changed.
TBookmarkList ScanBookmarksFolder() {
    // Taken before the scan: a change during it shows in the next menu.
    const ULONGLONG generation = bookmarksWatch.ScanGeneration(shared::BookmarksFolder);
    const std::shared_ptr<const TListMemo> last = LastList();
    const bool folderUnchanged = last && last->UnchangedSince(generation);
    std::vector<TNameFiles> names;
    if (!folderUnchanged) {
        std::vector<unique_change_notification> groupWatches;
        names = TTreeScan(groupWatches).Files();
        bookmarksWatch.Adopt(generation, std::move(groupWatches));
    }
    // Files unchanged since the last list read as they did then: only their targets may have changed.
    const bool sameScan = folderUnchanged || (last && last->SameScan(names));
    std::vector<TTargetState> states;
    if (sameScan) {
        last->Generation = generation;
        states = CheckTargets(last->Targets);
        if (states == last->States) return last->List;
        if (folderUnchanged) names = last->Files;
    }
    std::vector<TShortcutFile> links;
    for (const TNameFiles& files : names) {
        if (!files.Link.FileName.empty()) links.push_back(files.Link);
    }
    const std::vector<TShortcutReading> readings = ReadBookmarkShortcuts(links);
    std::vector<std::wstring> targets;
    for (const TShortcutReading& reading : readings) targets.push_back(reading.Target);
    for (const TShortcutReading& reading : readings) {
        if (HasOwnItemListTarget(reading)) targets.push_back(*reading.ItemListTarget);
    }
    // The cache may have learned of its files since the last list: their states are asked again.
    if (!sameScan || targets != last->Targets) states = CheckTargets(targets);
    bool complete = true;
    TBookmarkList list = ListOfScan(names, readings, states, complete);
    if (complete)
        KeepList(std::shared_ptr<const TListMemo>(
            new TListMemo{shared::BookmarksFolder, std::move(names), std::move(targets), std::move(states), list, generation}));
    return list;
}

}  // namespace

TBookmarkList RefreshBookmarkList() {
    if (!BookmarksFolderIsUsable()) return {};
    // A folder on a share or a medium is watched, scanned and read on a worker, within a deadline.
    if (BookmarksFolderMayStall()) return RefreshOffThread(ScanBookmarksFolder);
    return ScanBookmarksFolder();
}

void ForgetLastBookmarkList() noexcept {
    KeepList(nullptr);
    KeepFailedPrunes({});
    ForgetOffThreadList();
    bookmarksWatch.Stop();
}

bool IsBookmarked(const TBookmarkList& list, const std::wstring& selectedPath) {
    for (const TBookmark& bookmark : list) {
        if (SameTarget(bookmark.Target, selectedPath)) return true;
    }
    return false;
}

namespace {

void RemoveBookmarkNow(const TBookmarkList& list, const std::wstring& selectedPath) {
    for (const TBookmark& bookmark : list) {
        if (bookmark.Kind == bkInternet) continue;
        try {
            // Read again: the menu may have stood open while the shortcut changed.
            TShortcutToDelete shortcut(BookmarkFileOf(bookmark, L".lnk"), true);
            if (!shortcut.Read()) continue;
            const TShortcutReading now = ReadingOfBytes(shortcut.Bytes());
            if (!now.WellFormed) continue;
            bool points = SameTarget(now.Target, selectedPath);
            // The menu showed where the system's search found a moved target: the shortcut
            // points there while the search still finds it there.
            if (!points && SameTarget(bookmark.Target, selectedPath))
                points = SameTarget(FindMovedTarget(shortcut.Bytes()), selectedPath);
            if (!points) continue;
            shortcut.Delete();
            return;
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

}  // namespace

void RemoveBookmark(const TBookmarkList& list, const std::wstring& selectedPath) {
    // An empty selection names no shortcut's target (an internet bookmark, which has no
    // shortcut, matches it).
    if (!BookmarksFolderIsUsable() || selectedPath.empty()) return;
    // On a worker, within the deadline, for a folder on a share or a medium.
    RunRemoval(list, selectedPath, RemoveBookmarkNow);
}

}  // namespace jex
