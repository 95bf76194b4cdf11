#pragma once
// jexhook.dll. Wine's shell never loads context-menu handlers, so this library stands in for
// the shell: a message hook on the thread of a file dialog or an explorer window subclasses
// every shell view (SHELLDLL_DefView) it sees, and a right-click there builds the view's own
// menu plus the module's items (created through COM, Initialize, QueryContextMenu, the view's
// site), shows it and invokes the chosen item.
#include <windows.h>

extern "C" {
// Installs the hook on a thread of this or of another process (Wine loads this library there).
__declspec(dllexport) HHOOK WINAPI InstallMenuHook(DWORD threadId);
__declspec(dllexport) LRESULT CALLBACK MenuHookProc(int code, WPARAM wParam, LPARAM lParam);
}
