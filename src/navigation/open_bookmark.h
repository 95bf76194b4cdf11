#pragma once
#include <windows.h>

#include "server/work.h"

namespace jex {

// Opens the bookmark named by work::JumpTarget. A folder goes to the site's browser when there
// is one that browses, and is typed into the active window otherwise.
void OpenBookmark(IUnknown* site = nullptr);

// The kind of window a folder path is typed into, from the window's class name.
TTargetWindowKind TargetWindowKindOf(HWND window) noexcept;

}  // namespace jex
