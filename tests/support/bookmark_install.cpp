/*
 * Prepares the registry and disk state a test needs to look like an installation. One class writes
 * an install folder name beneath a scratch key that stands in for HKEY_CURRENT_USER; the other
 * lays out a temporary tree and fills its bookmarks folder with shell links. Neither calls the
 * other, so a caller hands the folder to Set itself.
 */
#include "bookmark_install.h"

#include <windows.h>

#include <cstdio>

#include "bookmark_files.h"

namespace jex::test {

// The scratch key is declared before the override, so it exists when the override takes its handle
// and is destroyed after the override is gone.
TInstallFolderRedirect::TInstallFolderRedirect() : override_(HKEY_CURRENT_USER, scratch_.get()) {}

bool TInstallFolderRedirect::Set(const std::string& installFolder) {
    unique_hkey key;
    if (RegCreateKeyExA(scratch_.get(), "SOFTWARE\\Jex", 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The length of a REG_SZ value includes the terminating null, hence the extra one.
    return RegSetValueExA(key.get(), "Install Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(installFolder.c_str()),
                          static_cast<DWORD>(installFolder.size() + 1)) == ERROR_SUCCESS;
}

bool TInstallFolderRedirect::Set(const std::wstring& installFolder) {
    unique_hkey key;
    if (RegCreateKeyExW(scratch_.get(), L"SOFTWARE\\Jex", 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The length is in bytes, not characters: a name of 4 characters is stored as (4 + 1) * 2 = 10
    // bytes.
    return RegSetValueExW(key.get(), L"Install Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(installFolder.c_str()),
                          static_cast<DWORD>((installFolder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

TBookmarkInstall::TBookmarkInstall(int liveLinks, int groups) {
    if (root_.path().empty()) return;
    root_.MakeFolder("Jex");
    root_.MakeFolder("Jex\\Bookmarks");
    root_.MakeFolder("targets");
    root_.MakeFolder("elsewhere");
    ready_ = true;
    for (int group = 0; group < groups && ready_; ++group) {
        char name[32];
        std::snprintf(name, sizeof name, "Group %02d", group);
        // MakeFolder hands back an empty path on failure; that clears ready_ and stops both loops.
        ready_ = !root_.MakeFolder(std::string("Jex\\Bookmarks\\") + name).empty();
    }
    for (int i = 0; i < liveLinks && ready_; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d", i);
        const std::string target = root_.MakeFolder(std::string("targets\\t") + name);
        targets_.push_back(target);
        char group[32] = "";
        // Links are dealt out in turn: 5 links over 2 groups put 0, 2 and 4 in "Group 00" and 1
        // and 3 in "Group 01". Without groups the prefix stays empty and the modulo by zero is
        // never reached.
        if (groups > 0) std::snprintf(group, sizeof group, "Group %02d\\", i % groups);
        ready_ = MakeShellLink(target, bookmarksFolder() + group + "Bookmark " + name + ".lnk");
    }
}

std::string TBookmarkInstall::installFolder() const { return root_ / "Jex"; }
std::string TBookmarkInstall::bookmarksFolder() const { return root_ / "Jex\\Bookmarks\\"; }
std::string TBookmarkInstall::unbookmarkedFolder() const { return root_ / "elsewhere"; }

}  // namespace jex::test
