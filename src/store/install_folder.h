#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace jex {

// HKCU\SOFTWARE\Jex for reading, where the install folder and the settings are recorded; empty
// when it is missing. Opened once at start-up for all of them.
unique_hkey OpenSettingsKey() noexcept;

// Reads "Install Folder" of the settings key (null: missing) once per load; sets
// shared::InstallFolder and shared::BookmarksFolder.
void LoadInstallFolder(HKEY settings);

// False when BookmarksFolder is empty, root-relative ("\Bookmarks\") or otherwise not fully
// qualified: the install folder is not recorded, so the store is empty and nothing is listed,
// created or deleted in the host's current directory or drive.
bool BookmarksFolderIsUsable();

}  // namespace jex
