#pragma once
// What stands for the user's hand at another window's edit control. No message carries
// key-state flags or a point; none carries text, so the ANSI and wide forms are the same.
#include <windows.h>

namespace jex {

// The whole text selected.
void SelectAll(HWND control) noexcept;
// The whole text selected, then cleared.
void SelectAllAndClear(HWND control) noexcept;
// The left button pressed and let go.
void Click(HWND control) noexcept;
// Enter pressed and let go, posted: the control gets it from the queue, after the caller's
// own messages.
void PostEnter(HWND control) noexcept;

}  // namespace jex
