#pragma once
#include <windows.h>
#include <shlobj.h>

namespace jex {

struct TCommandLayout {
    int ActionCommand;
    int FirstBookmark;
    int LastBookmark;
};

TCommandLayout GetCommandLayout();
// site: what the host gave the menu object through IObjectWithSite, or null.
void ExecuteCommand(WORD offset, IUnknown* site = nullptr);
// IContextMenu::InvokeCommand and GetCommandString.
HRESULT InvokeMenuCommand(const CMINVOKECOMMANDINFO* info, IUnknown* site = nullptr);
HRESULT GetMenuCommandString(UINT_PTR idCmd, UINT uType, char* name, UINT cchMax);

}  // namespace jex
