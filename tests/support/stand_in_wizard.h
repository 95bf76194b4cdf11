#pragma once
// The stand-in Create Shortcut wizard (tools/appwiz) as tests that start it see it.
#include <windows.h>

#include <functional>
#include <string>

namespace jex::test {

// How long a test waits for the stand-in wizard to appear or to finish.
constexpr DWORD WizardWait = 15000;

// Polls the condition every 20 ms until it holds (true) or the timeout passes (false).
bool WaitFor(const std::function<bool()>& condition, DWORD timeout);
// The wizard's window, or NULL.
HWND FindWizard();
// Closes every stand-in left open and waits until its window is gone.
void CloseWizards();
// A window's text, read with WM_GETTEXT (up to 1023 characters).
std::string Text(HWND window);

}  // namespace jex::test
