#pragma once
#include <windows.h>

namespace jex {

// The product's web site: a seven-character scheme prefix, then the host name.
inline constexpr char WebAddress[] = "http://jex.example";

// Shows the About box modally, one at a time per logon.
void RunAboutBox();

namespace about {

// Set by the box's own action labels just before they close it; nothing else closes it.
extern bool CloseRequested;

// How the two link labels reach the shell; tests put a recorder here.
using TShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
extern TShellExecuteFunction ShellExecuteCall;

}  // namespace about
}  // namespace jex
