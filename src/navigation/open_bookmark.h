#pragma once
#include <windows.h>

#include <string>

#include "module/work.h"

namespace jex {

// Opens the bookmark of this name: a file or an address through the shell, a folder in the
// window the menu was opened in (through the host's browser when the site gives one).
void OpenBookmark(const std::wstring& name, TSelectionKind selectionKind, IUnknown* site);

// The kind of window a folder path is typed into, from the window's class name.
TTargetWindowKind TargetWindowKindOf(HWND window) noexcept;

// True when following the shortcut through the shortcut files it points at comes back to one
// already seen (or goes on too deep): the shell would follow it until the stack overflows.
bool ShortcutChainLoops(const std::wstring& linkFile);

}  // namespace jex
