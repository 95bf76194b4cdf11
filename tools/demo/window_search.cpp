#include "window_search.h"

namespace jex::demo {
namespace {

struct TSearch {
    const char* ClassName;
    HWND Found = nullptr;
};

BOOL CALLBACK Visit(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    if (!IsWindowVisible(child) || ClassName(child) != search->ClassName) return TRUE;
    search->Found = child;
    return FALSE;
}

}  // namespace

std::string ClassName(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, 255);
    return name;
}

std::string WindowTitle(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, 255);
    return text;
}

HWND FirstVisibleChild(HWND root, const char* className) {
    TSearch search{className};
    if (root) EnumChildWindows(root, Visit, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

}  // namespace jex::demo
