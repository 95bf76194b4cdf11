#pragma once
#include <windows.h>
#include <shlobj.h>

#include "menu/menu_state.h"

namespace jex {

// IShellExtInit::Initialize: records the selection's kind and path on the menu's state.
HRESULT CaptureSelection(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, TMenuState& state);

}  // namespace jex
