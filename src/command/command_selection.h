#pragma once
// What Windows 11's own menu was opened on: the item array Explorer passes to a command, else
// the folder shown by the site's folder view. Everything reached through the site may be a
// proxy into Explorer's process (the command runs in a COM surrogate there).
#include <windows.h>
#include <shobjidl.h>

#include "menu/menu_state.h"

namespace jex {

// Records the selection's kind and path on the state, as Initialize does for the classic menu:
// - an array of one item that is the view's own folder: the folder's background (the desktop's
//   when the view belongs to the desktop window, "Progman"), with no path for a folder that has
//   none (This PC), whose menu then offers the bookmarks alone;
// - any other array: its first item counts, a folder when it is the only item and a directory;
// - no array: the site's folder view, its current folder's background.
// E_INVALIDARG with skNone without an array and a view, and when the first item of a selection
// has no file-system path. Paths are taken whole, however long.
HRESULT CaptureItemSelection(IShellItemArray* items, IUnknown* site, TMenuState& state);

}  // namespace jex
