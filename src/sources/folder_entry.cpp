#include "sources/folder_entry.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string_view>

#include "platform/recent_answers.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

// A folder's name changes with a rename, which makes it another path, or with its desktop.ini.
constexpr ULONGLONG DisplayNameMemory = 60000;
RecentAnswers<std::wstring> displayNames(DisplayNameMemory);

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
        if (SHGetFileInfoW(folder.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0] != L'\0')
            return std::wstring(info.szDisplayName);
        return folder;
    });
}

void ForgetFolderDisplayNames() noexcept { displayNames.Clear(); }

bool HoldsFolder(const TFolderPaths& paths, const std::wstring& folder) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& path) { return SameFolder(path, folder); });
}

bool HoldsFolder(const TFolderList& list, const std::wstring& folder) {
    return std::any_of(list.begin(), list.end(), [&](const TFolderEntry& entry) { return SameFolder(entry.Path, folder); });
}

}  // namespace jex
