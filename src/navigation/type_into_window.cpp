#include "navigation/type_into_window.h"

#include <commctrl.h>

#include <cstring>

#include "navigation/edit_control_keys.h"
#include "navigation/pending_restore.h"
#include "platform/buffer_sizes.h"
#include "platform/wide_text.h"
#include "platform/window_class_name.h"

namespace jex {
namespace {

constexpr UINT_PTR WatchSubclassId = RestoreTimerIdentifier;
constexpr wchar_t BrowseForFolderTitle[] = L"Browse For Folder";
constexpr WPARAM EscapeCharacter = 27;

bool Matches(HWND child, TTargetWindowKind kind) noexcept {
    const TWindowClassName className(child);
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

// The characters of a text as a control takes them: the ANSI bytes one WM_CHAR at a time when
// the code page holds the text; otherwise, to a Unicode window, its UTF-16 code units through
// the wide functions. Empty when the control cannot be given the text.
struct TKeystrokes {
    std::string Ansi;
    std::wstring Wide;
    bool Typeable = false;
};

TKeystrokes KeystrokesFor(HWND control, const std::wstring& text) {
    TKeystrokes keys;
    if (NarrowToAnsiExactly(text, keys.Ansi)) {
        keys.Typeable = true;
    } else if (IsWindowUnicode(control)) {
        keys.Wide = text;
        keys.Typeable = true;
    }
    return keys;
}

void SendCharacters(HWND control, const TKeystrokes& keys) noexcept {
    for (const char c : keys.Ansi) {
        const auto code = static_cast<unsigned char>(c);
        SendMessageA(control, WM_CHAR, code, code);
    }
    for (const wchar_t unit : keys.Wide) SendMessageW(control, WM_CHAR, unit, unit);
}

void SaveEditText(HWND control) noexcept {
    wchar_t text[TextReadCount + 1] = {};
    GetWindowTextW(GetActiveWindow(), text, TextReadCount);
    if (std::wcscmp(text, BrowseForFolderTitle) == 0) {
        PendingRestore.SavedEditText.clear();
        return;
    }
    text[0] = L'\0';
    GetWindowTextW(control, text, TextReadCount);
    try {
        PendingRestore.SavedEditText = text;
    } catch (...) {
        PendingRestore.SavedEditText.clear();
    }
}

LRESULT CALLBACK WatchRestoreControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

// Back to Idle. A pending restore (RestoreTimerId not 0) keeps the module loaded: its timer
// and the watch call back into it.
void ClearPendingRestore() noexcept {
    if (PendingRestore.Control) RemoveWindowSubclass(PendingRestore.Control, WatchRestoreControl, WatchSubclassId);
    PendingRestore.Control = nullptr;
    PendingRestore.RestoreTimerId = 0;
}

// The system destroys the timer with its window, so RestoreEditText would never run; the
// lock and the pending state end here instead.
LRESULT CALLBACK WatchRestoreControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_NCDESTROY) {
        const TPendingRestore::TLock lock(PendingRestore);
        if (window != PendingRestore.Control) return DefSubclassProc(window, message, wParam, lParam);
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
                PendingRestore.Control = control;
                PendingRestore.RestoreTimerId = id;
                return;
            }
            KillTimer(control, RestoreTimerIdentifier);
        }
    }
    // Nothing will restore: the lock of this jump ends now.
    LockWindowUpdate(nullptr);
}

}  // namespace

BOOL CALLBACK TypeIntoEditChild(HWND child, LPARAM lParam) {
    const auto& request = *reinterpret_cast<const TTypingRequest*>(lParam);
    if (!IsWindowVisible(child) || !Matches(child, request.Kind)) return TRUE;
    const bool restores = request.Kind == twFileDialog || request.Kind == twSdmDialog;
    TKeystrokes keys;
    try {
        keys = KeystrokesFor(child, *request.Path);
    } catch (...) {
    }
    // A path this control cannot be given would move the window somewhere else.
    if (!keys.Typeable) return FALSE;

    const TPendingRestore::TLock lock(PendingRestore);
    LockWindowUpdate(GetDesktopWindow());
    SetFocus(child);
    if (restores) SaveEditText(child);
    SelectAllAndClear(child);
    Click(child);
    SendCharacters(child, keys);
    PostEnter(child);

    if (!restores) {
        LockWindowUpdate(nullptr);
    } else if (PendingRestore.RestoreTimerId == 0) {
        StartRestoreTimer(child);
    }
    return FALSE;
}

void CALLBACK RestoreEditText(HWND control, UINT, UINT_PTR, DWORD) {
    const TPendingRestore::TLock lock(PendingRestore);
    for (int tries = 0; tries < KillTimerTries; ++tries) {
        if (KillTimer(control, RestoreTimerIdentifier)) break;
    }
    // A timer that outlived failed kills, on a control no restore is pending for, does nothing.
    if (PendingRestore.RestoreTimerId == 0 || control != PendingRestore.Control) return;
    ClearPendingRestore();

    SetFocus(control);
    Click(control);
    SelectAllAndClear(control);
    if (!PendingRestore.SavedEditText.empty()) {
        try {
            SendCharacters(control, KeystrokesFor(control, PendingRestore.SavedEditText));
        } catch (...) {
        }
        SelectAll(control);
    }
    SendMessageA(control, WM_CHAR, EscapeCharacter, 0);
    LockWindowUpdate(nullptr);
}

}  // namespace jex
