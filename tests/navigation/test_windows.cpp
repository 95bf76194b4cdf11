#include "test_windows.h"

namespace jex::test {
namespace {

bool IsSystemClass(const std::string& className) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExA(nullptr, className.c_str(), &info) != FALSE;
}

void EnsureClass(const std::string& className) {
    if (className == "RichEdit20W") LoadLibraryA("riched20.dll");
    if (IsSystemClass(className)) return;
    WNDCLASSEXA info{};
    info.cbSize = sizeof(info);
    if (GetClassInfoExA(GetModuleHandleA(nullptr), className.c_str(), &info)) return;
    info.lpfnWndProc = DefWindowProcA;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    info.lpszClassName = className.c_str();
    RegisterClassExA(&info);
}

}  // namespace

unique_hwnd MakeTopLevel(const std::string& className, const std::string& title, bool visible) {
    EnsureClass(className);
    unique_hwnd window(CreateWindowExA(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 500, 300,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (window && visible) {
        ShowWindow(window.get(), SW_SHOW);
        SetForegroundWindow(window.get());
        SetActiveWindow(window.get());
    }
    return window;
}

HWND MakeChild(HWND parent, const std::string& className, const std::string& text, bool visible) {
    EnsureClass(className);
    static int nextId = 100;
    const int id = nextId++;
    const DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | (visible ? WS_VISIBLE : 0);
    return CreateWindowExA(0, className.c_str(), text.c_str(), style, 10, 10 + 30 * (id % 8), 300, 24, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

void ArrangeInOrder(const std::vector<HWND>& children) {
    for (std::size_t i = 1; i < children.size(); ++i)
        SetWindowPos(children[i], children[i - 1], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool DispatchUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (condition && condition()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

void DispatchFor(DWORD milliseconds) { DispatchUntil(nullptr, milliseconds); }

bool DesktopIsLocked() {
    if (!LockWindowUpdate(GetDesktopWindow())) return true;
    LockWindowUpdate(nullptr);
    return false;
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace jex::test
