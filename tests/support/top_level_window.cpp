#include "top_level_window.h"

namespace jex::test {

TopLevelWindow::TopLevelWindow(const std::string& className, const std::string& title) : className_(className) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className.c_str();
    // Registered once per process; a second window of the class reuses it.
    RegisterClassA(&windowClass);
    window_.reset(CreateWindowExA(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    Activate();
}

TopLevelWindow::~TopLevelWindow() {
    window_.reset();
    UnregisterClassA(className_.c_str(), GetModuleHandleA(nullptr));
}

std::string TopLevelWindow::ClassName() const {
    char name[256] = "";
    if (window_) GetClassNameA(window_.get(), name, sizeof(name));
    return name;
}

bool TopLevelWindow::Activate() const {
    if (!window_) return false;
    SetForegroundWindow(window_.get());
    SetActiveWindow(window_.get());
    return GetActiveWindow() == window_.get();
}

}  // namespace jex::test
