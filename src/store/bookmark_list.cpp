#include "store/bookmark_list.h"

#include <algorithm>

#include "platform/window_class_name.h"
#include "server/work.h"
#include "store/install_folder.h"
#include "store/shortcut_files.h"

namespace jex {

namespace {

constexpr DWORD ScannedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    0x08 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;

bool NameOrderLess(const std::string& left, const std::string& right) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.data(), static_cast<int>(left.size()),
                          right.data(), static_cast<int>(right.size())) == CSTR_LESS_THAN;
}

std::string LinkFileOf(const std::string& name) { return work::BookmarksFolder + name + ".lnk"; }

void DeleteDeadShortcut(const std::string& name, const std::string& target) {
    if (!KeepDeadShortcut(target)) DeleteFileA(LinkFileOf(name).c_str());
}

bool StillThere(TBookmarkKind kind, const std::string& target) {
    return kind == bkFile ? FileExists(target) : FolderExists(target);
}

void ScanEntry(const std::string& name) {
    const TBookmarkKind kind = ClassifyBookmark(name);
    switch (kind) {
    case bkInternet:
        work::BookmarkList.push_back(name);
        return;
    case bkMissing:
        DeleteDeadShortcut(name, ResolveShortcut(LinkFileOf(name)));
        return;
    case bkFile:
    case bkFolder: {
        const std::string target = ResolveShortcut(LinkFileOf(name));
        if (target.find("rundll32.exe") != std::string::npos || StillThere(kind, target)) {
            work::BookmarkList.push_back(name);
        } else {
            DeleteDeadShortcut(name, target);
        }
        return;
    }
    }
}

}  // namespace

bool PassesAttributeFilter(DWORD attributes) { return (attributes & ~ScannedAttributes) == 0; }

std::string TargetRoot(const std::string& target) {
    if (target.size() >= 3 && IsCharAlphaA(target[0]) && target[1] == ':' && target[2] == '\\')
        return target.substr(0, 3);
    if (target.size() < 3 || target[0] != '\\' || target[1] != '\\') return {};
    const size_t serverEnd = target.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2) return {};
    const std::string server = target.substr(2, serverEnd - 2);
    // "\\?\" and "\\.\" are device and long-path forms, not shares.
    if (server == "?" || server == ".") return {};
    const size_t shareEnd = target.find('\\', serverEnd + 1);
    const size_t shareLength = (shareEnd == std::string::npos ? target.size() : shareEnd) - serverEnd - 1;
    if (shareLength == 0) return {};
    return target.substr(0, serverEnd + 1 + shareLength) + "\\";
}

bool KeepDeadShortcut(const std::string& target) {
    // A target that filled the path buffer may have been cut short: the cut path being
    // absent says nothing about the real one.
    if (target.size() >= MAX_PATH - 1) return true;
    const std::string root = TargetRoot(target);
    if (root.empty() || !FolderExists(root)) return true;
    if (target.compare(0, 3, "A:\\") == 0) return true;
    const std::string cdRom = FirstCdRomDrive();
    return !cdRom.empty() && target.compare(0, 3, cdRom) == 0;
}

void ScanBookmarks(const char* mask) {
    if (!BookmarksFolderIsUsable()) return;
    WIN32_FIND_DATAA entry;
    {
        const unique_find find(FindFirstFileA((work::BookmarksFolder + mask).c_str(), &entry));
        if (find) {
            do {
                if (!PassesAttributeFilter(entry.dwFileAttributes)) continue;
                const std::string fileName = entry.cFileName;
                if (fileName.size() < 4) continue;
                ScanEntry(fileName.substr(0, fileName.size() - 4));
            } while (FindNextFileA(find.get(), &entry));
        }
    }
    // Merge sort: names that compare equal keep their scan order, and a comparison that
    // the locale makes inconsistent cannot lead the sort outside the list.
    std::stable_sort(work::BookmarkList.begin(), work::BookmarkList.end(), NameOrderLess);
}

void RefreshBookmarkList() {
    work::BookmarkList.clear();
    ScanBookmarks("*.lnk");
    ScanBookmarks("*.url");
    work::InlineMenu = WindowClassName(GetActiveWindow()).StartsWith("bosa_sdm") && work::BookmarkList.size() > 5;
}

bool IsBookmarked() {
    if (!BookmarksFolderIsUsable()) return false;
    for (size_t i = 0; i < work::BookmarkList.size(); ++i) {
        if (ResolveShortcut(LinkFileOf(work::BookmarkList[i])) == work::SelectedPath) return true;
    }
    return false;
}

void RemoveBookmark() {
    if (!BookmarksFolderIsUsable()) return;
    for (size_t i = 0; i < work::BookmarkList.size(); ++i) {
        const std::string target = ResolveShortcut(LinkFileOf(work::BookmarkList[i]));
        if (target != work::SelectedPath) continue;
        // An empty target is an internet bookmark or a file that is no shell link: there is
        // no link of this bookmark to delete.
        if (!target.empty()) DeleteFileA(LinkFileOf(work::BookmarkList[i]).c_str());
        return;
    }
}

}  // namespace jex
