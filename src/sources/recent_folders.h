#pragma once
// The folders the user worked in lately, from the user's Recent folder (FOLDERID_Recent), which
// Windows fills with shortcuts to the files and folders the user opened. The folder is the
// system's, not the store: its files are read, never written, deleted or touched.
#include <windows.h>

#include <string>

#include "sources/folder_entry.h"

namespace jex {

// The folders of the newest shortcuts first (by their write times): a shortcut to a folder
// gives the folder, one to a file the file's folder. Each folder once, without the excluded
// ones, at most `most`; only folders that exist on fixed drives, and no other drive is looked
// at. Only as many shortcuts are read, newest first, as the folders need; the readings are
// kept, and a Recent folder whose change notification stayed quiet is not scanned again.
TFolderList RecentFolders(DWORD most, const TFolderPaths& excluded);
// Where the Recent folder is, with a trailing backslash: asked of the system at the first call,
// then kept; empty when it has no path.
std::wstring RecentFolderPath();
// A folder in place of the system's answer (for tests).
void SetRecentFolderPath(const std::wstring& folder);
// How many shortcuts of the Recent folder have been read rather than taken from the cache.
unsigned long RecentShortcutReadCount() noexcept;
// Forgets where the Recent folder is, its last scan and the readings (at shutdown, and for tests).
void ForgetRecentFolders() noexcept;

}  // namespace jex
