#include "top_level_window.h"

#include <map>

namespace jex::test {
namespace {

// Windows of one class alive at a time, so that only the last one unregisters it: Wine's
// UnregisterClassA of a name with no class of this program left removes the system's class of
// that name ("#32770" too, after which no dialog can be created in the process).
std::map<std::string, int> windowsOfClass;

int& WindowsOfClass(const std::string& className) {
    std::string key = className;
    CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
    return windowsOfClass[key];
}

}  // namespace

TTopLevelWindow::TTopLevelWindow(const std::string& className, const std::string& title) : className_(className) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className.c_str();
    // Registered by the first window of the class; a second one alive at the same time reuses it.
    if (WindowsOfClass(className_)++ == 0) RegisterClassA(&windowClass);
    window_.reset(CreateWindowExA(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    Activate();
}

TTopLevelWindow::~TTopLevelWindow() {
    window_.reset();
    if (--WindowsOfClass(className_) == 0) UnregisterClassA(className_.c_str(), GetModuleHandleA(nullptr));
}

std::string TTopLevelWindow::ClassName() const {
    char name[256] = "";
    if (window_) GetClassNameA(window_.get(), name, sizeof(name));
    return name;
}

bool TTopLevelWindow::Activate() const {
    if (!window_) return false;
    SetForegroundWindow(window_.get());
    SetActiveWindow(window_.get());
    return GetActiveWindow() == window_.get();
}

}  // namespace jex::test
