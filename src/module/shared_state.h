#pragma once
// What every object of the process shares: the module's instance, the install folder, the
// folder sections' settings and the menu bitmaps, all set at start-up and read-only afterwards. What one menu was opened on and
// showed lives on its own object.
#include <windows.h>

#include <string>

#include "class_id.h"
#include "platform/unique_handle.h"

namespace jex::shared {

extern HINSTANCE ModuleInstance;

extern std::wstring InstallFolder;
extern std::wstring BookmarksFolder;
// "Open Folders" (false: the section is off) and "Recent Folders" (the most listed; 0: off).
extern bool OpenFolders;
extern DWORD RecentFolders;
constexpr bool DefaultOpenFolders = true;
constexpr DWORD DefaultRecentFolders = 10;

extern unique_hbitmap BookmarksBitmap;
extern unique_hbitmap CurrentBitmap;
extern unique_hbitmap AddBitmap;
extern unique_hbitmap RemoveBitmap;
extern unique_hbitmap BookmarksFolderBitmap;

// The five menu bitmaps from the module's resources, and their release.
void LoadMenuBitmaps() noexcept;
void ReleaseMenuBitmaps() noexcept;

}  // namespace jex::shared
