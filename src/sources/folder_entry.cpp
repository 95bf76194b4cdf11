/*
 * Gives folders their shell names from one memory, which the open and the recent folder lists
 * share, and finds a folder in a list by comparing its path with each entry's.
 */
#include "sources/folder_entry.h"

#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "platform/recent_answers.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

// A folder's name changes with a rename, which makes it another path, or with its desktop.ini.
constexpr ULONGLONG DisplayNameMemory = 60000;
TRecentAnswers<std::wstring> displayNames(DisplayNameMemory);

std::wstring_view WithoutTrailingBackslash(std::wstring_view path) {
    if (path.size() > 1 && path.back() == L'\\') path.remove_suffix(1);
    return path;
}

bool SameFolder(std::wstring_view left, std::wstring_view right) {
    return SameNameIgnoringCase(WithoutTrailingBackslash(left), WithoutTrailingBackslash(right));
}

}  // namespace

std::wstring FolderDisplayName(const std::wstring& folder) {
    return displayNames.Get(folder, [&] {
        SHFILEINFOW info = {};
        // The call fails for a folder that is gone, and the path then serves as the name.
        if (SHGetFileInfoW(folder.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0] != L'\0')
            return std::wstring(info.szDisplayName);
        return folder;
    });
}

void ForgetFolderDisplayNames() noexcept { displayNames.Clear(); }

// Loops rather than std::any_of, which the library unrolls fourfold.
bool HoldsFolder(const TFolderPaths& paths, const std::wstring& folder) {
    for (const std::wstring& path : paths) {
        if (SameFolder(path, folder)) return true;
    }
    return false;
}

bool HoldsFolder(const TFolderList& list, const std::wstring& folder) {
    for (const TFolderEntry& entry : list) {
        if (SameFolder(entry.Path, folder)) return true;
    }
    return false;
}

}  // namespace jex
