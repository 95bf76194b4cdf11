#include "navigation/type_into_window.h"

#include <commctrl.h>

#include <cstring>

#include "platform/window_class_name.h"
#include "server/work.h"

namespace jex {
namespace {

constexpr UINT_PTR WatchSubclassId = RestoreTimerIdentifier;
constexpr char BrowseForFolderTitle[] = "Browse For Folder";
constexpr WPARAM EscapeCharacter = 27;

// The control the pending restore timer is attached to; set together with RestoreTimerId.
HWND pendingControl = nullptr;

bool Matches(HWND child, LPARAM kind) noexcept {
    const WindowClassName className(child);
    switch (kind) {
        case twFileDialog:
        case twCabinet:
        case twExplorer:
            return className.Is("Edit");
        case twSdmDialog:
            return className.Is("RichEdit20W");
        default:
            return false;
    }
}

// Indexes rather than iterators: a control's handler may re-enter the module and change the
// string while the characters are sent.
void SendCharacters(HWND control, const std::string& text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        SendMessageA(control, WM_CHAR, code, code);
    }
}

void SelectAllAndClear(HWND control) noexcept {
    SendMessageA(control, EM_SETSEL, 0, -1);
    SendMessageA(control, WM_CLEAR, 0, 0);
}

void Click(HWND control) noexcept {
    SendMessageA(control, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(control, WM_LBUTTONUP, 0, 0);
}

void SaveEditText(HWND control) noexcept {
    char text[WindowTextCount + 1] = {};
    GetWindowTextA(GetActiveWindow(), text, WindowTextCount);
    if (std::strcmp(text, BrowseForFolderTitle) == 0) {
        work::SavedEditText.clear();
        return;
    }
    text[0] = '\0';
    GetWindowTextA(control, text, WindowTextCount);
    try {
        work::SavedEditText = text;
    } catch (...) {
        work::SavedEditText.clear();
    }
}

LRESULT CALLBACK WatchRestoreControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

// Back to Idle. A pending restore (RestoreTimerId not 0) keeps the module loaded: its timer
// and the watch call back into it.
void ClearPendingRestore() noexcept {
    if (pendingControl) RemoveWindowSubclass(pendingControl, WatchRestoreControl, WatchSubclassId);
    pendingControl = nullptr;
    work::RestoreTimerId = 0;
}

// The system destroys the timer with its window, so RestoreEditText would never run; the
// lock and the pending state end here instead.
LRESULT CALLBACK WatchRestoreControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_NCDESTROY && window == pendingControl) {
        ClearPendingRestore();
        LockWindowUpdate(nullptr);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void StartRestoreTimer(HWND control) noexcept {
    // Timers and subclasses work only on the calling thread's windows.
    if (GetWindowThreadProcessId(control, nullptr) == GetCurrentThreadId()) {
        const UINT_PTR id = SetTimer(control, RestoreTimerIdentifier, RestoreTimerDelay, RestoreEditText);
        if (id) {
            if (SetWindowSubclass(control, WatchRestoreControl, WatchSubclassId, 0)) {
                pendingControl = control;
                work::RestoreTimerId = id;
                return;
            }
            KillTimer(control, RestoreTimerIdentifier);
        }
    }
    // Nothing will restore: the lock of this jump ends now.
    LockWindowUpdate(nullptr);
}

}  // namespace

BOOL CALLBACK TypeIntoEditChild(HWND child, LPARAM kind) {
    if (!IsWindowVisible(child) || !Matches(child, kind)) return TRUE;
    const bool restores = kind == twFileDialog || kind == twSdmDialog;

    LockWindowUpdate(GetDesktopWindow());
    SetFocus(child);
    if (restores) SaveEditText(child);
    SelectAllAndClear(child);
    Click(child);
    SendCharacters(child, work::JumpTarget);
    PostMessageA(child, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(child, WM_KEYUP, VK_RETURN, 0);

    if (!restores) {
        LockWindowUpdate(nullptr);
    } else if (work::RestoreTimerId == 0) {
        StartRestoreTimer(child);
    }
    return FALSE;
}

void CALLBACK RestoreEditText(HWND control, UINT, UINT_PTR, DWORD) {
    for (int tries = 0; tries < KillTimerTries; ++tries) {
        if (KillTimer(control, RestoreTimerIdentifier)) break;
    }
    // A timer that outlived failed kills, on a control no restore is pending for, does nothing.
    if (work::RestoreTimerId == 0 || control != pendingControl) return;
    ClearPendingRestore();

    SetFocus(control);
    Click(control);
    SelectAllAndClear(control);
    if (!work::SavedEditText.empty()) {
        SendCharacters(control, work::SavedEditText);
        SendMessageA(control, EM_SETSEL, 0, -1);
    }
    SendMessageA(control, WM_CHAR, EscapeCharacter, 0);
    LockWindowUpdate(nullptr);
}

HWND PendingRestoreControl() noexcept { return pendingControl; }

}  // namespace jex
