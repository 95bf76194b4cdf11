#pragma once
#include <windows.h>

namespace jex {

// EnumChildWindows callback; lParam carries the TTargetWindowKind.
BOOL CALLBACK TypeIntoEditChild(HWND child, LPARAM kind);
// The restore timer's procedure (timer 222 on the control typed into).
void CALLBACK RestoreEditText(HWND control, UINT message, UINT_PTR timerId, DWORD time);

}  // namespace jex
