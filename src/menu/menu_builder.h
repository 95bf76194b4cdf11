#pragma once
#include <windows.h>

#include <string>

#include "menu/menu_state.h"

namespace jex {

// IContextMenu::QueryContextMenu: rebuilds the state's list and menu.
HRESULT BuildMenu(TMenuState& state, HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags);

// A bookmark name as a menu item's text: every "&" doubled, so none becomes an accelerator.
std::wstring MenuItemText(const std::wstring& name);

}  // namespace jex
