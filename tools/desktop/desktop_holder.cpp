// Wine starts the desktop process from the first program that needs a window, and that
// process inherits the program's standard output; a test runner waiting for that output to
// end then waits as long as the desktop lives. Started first, with its output going nowhere,
// this program makes the desktop belong to it and keeps it up until it is closed or killed.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "JexDesktopHolder";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowA("JexDesktopHolder", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr)) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
