#pragma once
#include <windows.h>

#include <string>

#include "navigation/type_into_window.h"
#include "store/bookmark_list.h"

namespace jex {

// What a menu was opened on, as its selection capture found it. A folder chosen on the desktop
// opens in a new window.
enum TSelectionKind : unsigned char { skNone = 0, skDesktop = 1, skBackground = 2, skFolder = 3, skFile = 4 };

// Opens a bookmark as a menu showed it: a file or an address through the shell, which opens
// its shortcut file; a folder, the target the menu showed, in the window the menu was opened
// in (through the host's browser when the site gives one). Nothing happens when its shortcut
// file has gone since, or its target is no longer what the menu showed.
void OpenBookmark(const TBookmark& bookmark, TSelectionKind selectionKind, IUnknown* site);
// The same from Windows 11's own menu, whose window has no box to type into: a folder moves
// the site's top-level browser (SID_STopLevelBrowser), else, and on the desktop, opens in a new
// window through the shell.
void OpenBookmarkInExplorer(const TBookmark& bookmark, TSelectionKind selectionKind, IUnknown* site);

// Moves the window the menu was opened in to a folder, as a folder bookmark does (on the
// desktop, opens it in a new window), while it is still a folder; and the same from Windows 11's
// own menu.
void OpenFolder(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site);
void OpenFolderInExplorer(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site);

// The kind of window a folder path is typed into, from the window's class name.
TTargetWindowKind TargetWindowKindOf(HWND window) noexcept;

// True when following the shortcut through the shortcut files it points at comes back to one
// already seen (or goes on too deep): the shell would follow it until the stack overflows.
bool ShortcutChainLoops(const std::wstring& linkFile);

}  // namespace jex
