#pragma once
#include <windows.h>

namespace jex {

// Starts the Create Shortcut wizard on the bookmarks folder and fills its location box with
// work::SelectedPath.
void AddBookmark();
BOOL CALLBACK FillShortcutWizard(HWND child, LPARAM unused);

}  // namespace jex
