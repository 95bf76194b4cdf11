#pragma once
// Module-wide state: only what every context-menu object of the process truly shares. What
// one menu was opened on and showed lives on its own object.
#include <windows.h>

#include <string>

#include "class_id.h"
#include "platform/unique_handle.h"

namespace jex {

enum TSelectionKind : unsigned char { skNone = 0, skDesktop = 1, skBackground = 2, skFolder = 3, skFile = 4 };
enum TMenuAction : unsigned char { maNone = 0, maAdd = 1, maRemove = 2 };
enum TTargetWindowKind : int { twFileDialog = 1, twCabinet = 2, twExplorer = 3, twSdmDialog = 4 };

// A path of at most MAX_PATH characters and its NUL.
constexpr int PathBufferSize = MAX_PATH + 1;

namespace work {

extern HINSTANCE ModuleInstance;

// Set once at start-up, read-only afterwards.
extern std::wstring InstallFolder;
extern std::wstring BookmarksFolder;
// "Open Folders" (false: the section is off) and "Recent Folders" (the most listed; 0: off).
extern bool OpenFolders;
extern DWORD RecentFolders;
constexpr bool DefaultOpenFolders = true;
constexpr DWORD DefaultRecentFolders = 10;
// The pending restore of a typed-into control; guarded by ShellCallLock.
extern std::wstring SavedEditText;
extern UINT_PTR RestoreTimerId;

extern unique_hbitmap BookmarksBitmap;
extern unique_hbitmap CurrentBitmap;
extern unique_hbitmap AddBitmap;
extern unique_hbitmap RemoveBitmap;
extern unique_hbitmap BookmarksFolderBitmap;

// The five menu bitmaps from the module's resources, and their release.
void LoadMenuBitmaps() noexcept;
void ReleaseMenuBitmaps() noexcept;
// DllCanUnloadNow: no live object, no server lock, no factory reference, no pending restore.
bool CanUnloadNow() noexcept;

// Held around the module-wide state that changes after start-up (the pending restore), never
// across a wait or a shell call. Re-entrant: a control's handler may call in again.
class ShellCallLock {
public:
    ShellCallLock() noexcept;
    ~ShellCallLock();
    ShellCallLock(const ShellCallLock&) = delete;
    ShellCallLock& operator=(const ShellCallLock&) = delete;
};

}  // namespace work
}  // namespace jex
