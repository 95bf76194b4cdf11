/*
 * Creates and orders child controls and runs a message loop for tests that need real windows. The
 * loop drains the thread's queue, checks the condition and then sleeps until a message or the
 * deadline, so timers and posted messages of the test's thread make progress only while a test is
 * in it.
 */
#include "test_windows.h"

#include <algorithm>

namespace jex::test {

HWND MakeChild(HWND parent, const std::string& className, const std::string& text, bool visible) {
    // Loading the library registers this class; without it CreateWindowExA would return null.
    if (className == "RichEdit20W") LoadLibraryA("riched20.dll");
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

// The queue and the condition get one turn even with a timeout of 0.
bool DispatchUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (condition && condition()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        // Conditions on other processes (a file written, a window shown) send no message here.
        const DWORD wait = static_cast<DWORD>(deadline - now);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, condition ? std::min<DWORD>(wait, 20) : wait, QS_ALLINPUT);
    }
}

void DispatchFor(DWORD milliseconds) { DispatchUntil(nullptr, milliseconds); }

bool DesktopIsLocked() {
    // Only one window can be locked at a time, so success means the lock was free. The probe then
    // releases just the lock it took itself and leaves a foreign one alone.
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
