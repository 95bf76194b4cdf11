#include "menu/commands.h"

namespace jex {

TCommandLayout GetCommandLayout() { return {-1, 0, -1}; }
void ExecuteCommand(WORD) {}
HRESULT InvokeMenuCommand(const CMINVOKECOMMANDINFO*) { return S_OK; }
HRESULT GetMenuCommandString(UINT_PTR, UINT, char*, UINT) { return E_INVALIDARG; }

}  // namespace jex
