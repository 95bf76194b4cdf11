#pragma once
// A real top-level window of a chosen class on the test's thread, made the active window,
// the way the desktop ("Progman"), an Explorer window or a dialog is when its menu opens.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace jex::test {

class TTopLevelWindow {
public:
    explicit TTopLevelWindow(const std::string& className, const std::string& title = "");
    ~TTopLevelWindow();
    TTopLevelWindow(const TTopLevelWindow&) = delete;
    TTopLevelWindow& operator=(const TTopLevelWindow&) = delete;

    HWND get() const noexcept { return window_.get(); }
    // Makes it the foreground and the active window of this thread; true when it is.
    bool Activate() const;

    // The class name as the system reports it for the window.
    std::string ClassName() const;

private:
    // Class names ignore case: the class is unregistered again so that "progman" can follow
    // "Progman" in one process.
    std::string className_;
    unique_hwnd window_;
};

}  // namespace jex::test
