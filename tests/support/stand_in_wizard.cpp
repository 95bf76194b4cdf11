#include "support/stand_in_wizard.h"

namespace jex::test {

bool WaitFor(const std::function<bool()>& condition, DWORD timeout) {
    const ULONGLONG deadline = GetTickCount64() + timeout;
    while (!condition()) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
    return true;
}

HWND FindWizard() { return FindWindowA("#32770", "Create Shortcut"); }

void CloseWizards() {
    for (HWND wizard = FindWizard(); wizard; wizard = FindWizard()) {
        PostMessageA(wizard, WM_CLOSE, 0, 0);
        if (!WaitFor([&] { return !IsWindow(wizard); }, 5000)) break;
    }
}

std::string Text(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace jex::test
