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
void ExecuteCommand(WORD offset);
// IContextMenu::InvokeCommand and GetCommandString.
HRESULT InvokeMenuCommand(const CMINVOKECOMMANDINFO* info);
HRESULT GetMenuCommandString(UINT_PTR idCmd, UINT uType, char* name, UINT cchMax);

}  // namespace jex
