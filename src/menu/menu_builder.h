#pragma once
#include <windows.h>

namespace jex {

// IContextMenu::QueryContextMenu.
HRESULT BuildMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags);

}  // namespace jex
