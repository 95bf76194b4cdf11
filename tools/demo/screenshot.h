#pragma once
#include <windows.h>

#include <string>

namespace jex::demo {

// Captures this area of the X screen (screen coordinates, which are the X root window's under
// Wine without a virtual desktop) into a PNG with imagemagick's import (a Unix program that
// Wine starts like any other, but without a process handle to wait on). True once the file is
// complete, within a few seconds.
bool TakeScreenshot(const std::string& unixPath, const RECT& area);

// The window's bounds, or the bounds of every visible top-level window of a thread (a
// window and the menus it has open).
RECT WindowArea(HWND window);
RECT ThreadWindowsArea(DWORD thread);

}  // namespace jex::demo
