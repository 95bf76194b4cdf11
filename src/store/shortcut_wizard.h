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
// work::SelectedPath.
void AddBookmark();
BOOL CALLBACK FillShortcutWizard(HWND child, LPARAM unused);

// The location text for a path: in double quotes when it holds a space.
std::string WizardLocationText(const std::string& path);

}  // namespace jex
