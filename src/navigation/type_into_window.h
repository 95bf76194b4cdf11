#pragma once
#include <windows.h>

#include <string>

namespace jex {

enum TTargetWindowKind : int { twFileDialog = 1, twCabinet = 2, twExplorer = 3, twSdmDialog = 4 };

// The restore timer: attached to the control typed into, fires once.
constexpr UINT_PTR RestoreTimerIdentifier = 222;
constexpr UINT RestoreTimerDelay = 100;
// KillTimer is tried this many times in RestoreEditText before the restore goes on regardless.
constexpr int KillTimerTries = 8;

// What TypeIntoEditChild types, and into which kind of window.
struct TTypingRequest {
    TTargetWindowKind Kind;
    const std::wstring* Path;
};

// EnumChildWindows callback; lParam carries a const TTypingRequest*.
BOOL CALLBACK TypeIntoEditChild(HWND child, LPARAM request);
// The restore timer's procedure (timer 222 on the control typed into).
void CALLBACK RestoreEditText(HWND control, UINT message, UINT_PTR timerId, DWORD time);

}  // namespace jex
