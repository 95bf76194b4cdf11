#pragma once
#include <windows.h>

#include <string>

namespace jex::demo {

std::string ClassName(HWND window);
std::string WindowTitle(HWND window);
// The first visible descendant of that class, in EnumChildWindows order (the order the
// module searches in), or null.
HWND FirstVisibleChild(HWND root, const char* className);

}  // namespace jex::demo
