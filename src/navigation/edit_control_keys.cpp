#include "navigation/edit_control_keys.h"

namespace jex {

void SelectAll(HWND control) noexcept { SendMessageW(control, EM_SETSEL, 0, -1); }

void SelectAllAndClear(HWND control) noexcept {
    SelectAll(control);
    SendMessageW(control, WM_CLEAR, 0, 0);
}

void Click(HWND control) noexcept {
    SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(control, WM_LBUTTONUP, 0, 0);
}

void PostEnter(HWND control) noexcept {
    PostMessageW(control, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(control, WM_KEYUP, VK_RETURN, 0);
}

}  // namespace jex
