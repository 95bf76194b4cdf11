#pragma once
#include <windows.h>

#include "menu/menu_state.h"

namespace jex {

// True when the active window's class begins with "bosa_sdm" and the list holds more than 5:
// the entries then go into the host's menu itself.
bool InlineMenuFor(const TBookmarkList& list);

// IContextMenu::QueryContextMenu: rebuilds the state's list and menu, and draws the menu into
// the host's.
HRESULT BuildMenu(TMenuState& state, HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags);

}  // namespace jex
