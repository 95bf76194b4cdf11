#pragma once
// Real windows for navigation tests: child controls in a fixed enumeration order, a message
// pump, and a probe of the desktop's update lock.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace jex::test {

// A child control of a system class ("Edit", "RichEdit20W").
HWND MakeChild(HWND parent, const std::string& className, const std::string& text, bool visible = true);
// Puts the children in this order for EnumChildWindows.
void ArrangeInOrder(const std::vector<HWND>& children);

// Dispatches the thread's messages for this long (no TranslateMessage: only what was posted
// arrives).
void DispatchFor(DWORD milliseconds);
// Dispatches until the condition holds or the time is up; returns the condition.
bool DispatchUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds);

// True while some window holds the update lock: a second LockWindowUpdate fails then.
bool DesktopIsLocked();

std::string WindowText(HWND window);

}  // namespace jex::test
