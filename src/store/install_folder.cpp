#include "store/install_folder.h"

#include <windows.h>

#include "module/work.h"
#include "platform/registry.h"
#include "platform/wide_text.h"

namespace jex {

void LoadInstallFolder() {
    work::BookmarksFolder.clear();
    const unique_hkey key = registry::OpenForRead(HKEY_CURRENT_USER, "SOFTWARE\\Jex");
    if (!key) return;
    std::wstring value;
    // A value of another type than REG_SZ or REG_EXPAND_SZ counts as missing.
    if (!registry::ReadWideString(key.get(), L"Install Folder", value)) value.clear();
    work::InstallFolder = value + L"\\";
    work::BookmarksFolder = work::InstallFolder + L"Bookmarks\\";
}

bool BookmarksFolderIsUsable() {
    // Only a fully qualified folder: "X:\..." or "\\server\share\...". Anything else would
    // resolve against the host's current directory or drive.
    const std::wstring& folder = work::BookmarksFolder;
    const bool unc = folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\' && folder[2] != L'\\';
    return StartsWithDriveRoot(folder) || unc;
}

}  // namespace jex
