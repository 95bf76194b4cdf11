#pragma once

namespace jex {

// Reads "Install Folder" of HKCU\SOFTWARE\Jex once per load; sets shared::InstallFolder and
// shared::BookmarksFolder.
void LoadInstallFolder();

// False when BookmarksFolder is empty, root-relative ("\Bookmarks\") or otherwise not fully
// qualified: the install folder is not recorded, so the store is empty and nothing is listed,
// created or deleted in the host's current directory or drive.
bool BookmarksFolderIsUsable();

}  // namespace jex
