#pragma once
#include <windows.h>

#include "server/work.h"

namespace jex {

// Opens the bookmark named by work::JumpTarget.
void OpenBookmark();

// The kind of window a folder path is typed into, from the window's class name.
TTargetWindowKind TargetWindowKindOf(HWND window) noexcept;

}  // namespace jex
