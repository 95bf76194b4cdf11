#pragma once
// Module-wide state. Every context-menu object of the process shares it: the latest
// initialisation and the latest menu build win.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex {

enum TBookmarkKind : unsigned char { bkMissing = 0, bkFile = 1, bkFolder = 2, bkInternet = 3 };
enum TSelectionKind : unsigned char { skNone = 0, skDesktop = 1, skBackground = 2, skFolder = 3, skFile = 4 };
enum TMenuAction : unsigned char { maNone = 0, maAdd = 1, maRemove = 2 };
enum TTargetWindowKind : int { twFileDialog = 1, twCabinet = 2, twExplorer = 3, twSdmDialog = 4 };

// A path of at most MAX_PATH characters and its NUL.
constexpr int PathBufferSize = MAX_PATH + 1;
// Class names and window texts are read with this count, so at most 254 characters.
constexpr int WindowTextCount = 255;

// {31C286DB-4D8B-4EAF-BF24-09017ED712EE}: fixed for every build; the registry refers to it.
inline constexpr CLSID CLSID_JexContextMenu = {0x31c286db, 0x4d8b, 0x4eaf, {0xbf, 0x24, 0x09, 0x01, 0x7e, 0xd7, 0x12, 0xee}};
inline constexpr char ClassIdText[] = "{31C286DB-4D8B-4EAF-BF24-09017ED712EE}";

namespace work {

extern HINSTANCE ModuleInstance;

extern std::string InstallFolder;
extern std::string BookmarksFolder;
extern std::vector<std::string> BookmarkList;
extern std::string SelectedPath;
extern TSelectionKind SelectionKind;
extern TMenuAction MenuAction;
extern bool InlineMenu;
extern HMENU BookmarksSubMenu;
extern std::string JumpTarget;
extern std::string SavedEditText;
extern UINT_PTR RestoreTimerId;
extern bool WizardDone;

extern unique_hbitmap BookmarksBitmap;
extern unique_hbitmap CurrentBitmap;
extern unique_hbitmap AddBitmap;
extern unique_hbitmap RemoveBitmap;
extern unique_hbitmap BookmarksFolderBitmap;

// Start-up of the module's state, in its fixed order; runs once per load, before the first
// class object, registration call or About box.
void StartUp() noexcept;
// The reverse; safe to call when StartUp never ran.
void ShutDown() noexcept;
// DllCanUnloadNow: no live object, no server lock, no factory reference, no pending restore.
bool CanUnloadNow() noexcept;

// Held around every shell call into the module. Re-entrant: the wizard's wait dispatches
// messages, so the same thread can call in again while it holds the lock.
class ShellCallLock {
public:
    ShellCallLock() noexcept;
    ~ShellCallLock();
    ShellCallLock(const ShellCallLock&) = delete;
    ShellCallLock& operator=(const ShellCallLock&) = delete;
};

}  // namespace work
}  // namespace jex
