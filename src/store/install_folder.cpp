#include "store/install_folder.h"

#include <windows.h>

#include <algorithm>

#include "module/shared_state.h"
#include "platform/registry.h"
#include "platform/wide_text.h"

namespace jex {

namespace {

// "X:\..." or "\\server\..." with either separator; a \\?\ or \\.\ path is taken as it stands.
bool IsFullyQualified(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return StartsWithDriveRoot(path) || StartsWithUncPrefix(path);
}

// The folder as the system opens its plain path: "/" read as "\", "." and ".." steps taken,
// doubled separators and a name's trailing dots and spaces dropped. The literal (\\?\) paths
// made of it then name that same folder. Anything not fully qualified stays as stored: the
// store treats it as no installation. Ends with a backslash either way.
std::wstring FolderOf(const std::wstring& value) {
    if (!IsFullyQualified(value)) return value + L'\\';
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(value.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return value + L'\\';
        if (length < full.size()) break;
        full = std::wstring(length, L'\0');
    }
    full.erase(wcslen(full.c_str()));
    // A root ("C:\") keeps its backslash; any other folder gets one.
    if (full.empty() || full.back() != L'\\') full += L'\\';
    return full;
}

}  // namespace

unique_hkey OpenSettingsKey() noexcept { return registry::OpenForRead(HKEY_CURRENT_USER, "SOFTWARE\\Jex"); }

void LoadInstallFolder(HKEY settings) {
    shared::BookmarksFolder.clear();
    if (!settings) return;
    std::wstring value;
    // A value of another type than REG_SZ or REG_EXPAND_SZ counts as missing.
    if (!registry::ReadWideString(settings, L"Install Folder", value)) value.clear();
    shared::InstallFolder = FolderOf(value);
    shared::BookmarksFolder = shared::InstallFolder + L"Bookmarks\\";
}

bool BookmarksFolderIsUsable() {
    // Only a fully qualified folder: "X:\..." or "\\server\share\...". Anything else would
    // resolve against the host's current directory or drive.
    return StartsWithDriveRoot(shared::BookmarksFolder) || StartsWithUncPrefix(shared::BookmarksFolder);
}

}  // namespace jex
