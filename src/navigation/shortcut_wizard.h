#pragma once
#include <windows.h>

#include <string>

namespace jex {

// The wait for the wizard's process to take the foreground (nothing dispatched), then the wait
// for its window to be the foreground window (the thread's messages dispatched every pass).
// Both look again every WizardPollInterval.
constexpr DWORD WizardStartTimeout = 5000;
constexpr DWORD WizardFillTimeout = 10000;
constexpr DWORD WizardPollInterval = 10;

// Starts the Create Shortcut wizard on the bookmarks folder and fills its location box with
// the selected path. True when the location box was filled.
bool AddBookmark(const std::wstring& selectedPath);

// What FillShortcutWizard types, and whether it has.
struct TWizardFill {
    std::wstring LocationText;
    bool Done = false;
};
// EnumChildWindows callback; lParam carries a TWizardFill*.
BOOL CALLBACK FillShortcutWizard(HWND child, LPARAM fill);

// The location text for a path: in double quotes when it holds a space.
std::wstring WizardLocationText(const std::wstring& path);

}  // namespace jex
