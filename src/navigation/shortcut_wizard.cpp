#include "navigation/shortcut_wizard.h"

#include <shellapi.h>

#include "module/shared_state.h"
#include "navigation/edit_control_keys.h"
#include "platform/window_class_name.h"
#include "store/folder_worker.h"
#include "store/install_folder.h"

namespace jex {
namespace {

constexpr char WizardClass[] = "#32770";
constexpr char WizardTitle[] = "Create Shortcut";

bool WaitForForegroundChange(HWND previous) {
    const ULONGLONG deadline = GetTickCount64() + WizardStartTimeout;
    while (GetForegroundWindow() == previous) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(WizardPollInterval);
    }
    return true;
}

// False when the host was asked to quit: the request is put back for the host's own loop.
bool DispatchWaitingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void FillWizardWhenForeground(TWizardFill& fill) {
    const ULONGLONG deadline = GetTickCount64() + WizardFillTimeout;
    for (;;) {
        HWND wizard = FindWindowA(WizardClass, WizardTitle);
        if (wizard && wizard == GetForegroundWindow()) {
            LockWindowUpdate(wizard);
            EnumChildWindows(wizard, FillShortcutWizard, reinterpret_cast<LPARAM>(&fill));
            LockWindowUpdate(nullptr);
        }
        if (!DispatchWaitingMessages() || fill.Done) return;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        // Wakes at once for a message; otherwise the next pass comes a moment later instead of
        // spinning the host's thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, WizardPollInterval, QS_ALLINPUT);
    }
}

}  // namespace

std::wstring WizardLocationText(const std::wstring& path) {
    if (path.find(L' ') == std::wstring::npos) return path;
    std::wstring quoted = L"\"";
    quoted += path;
    quoted += L'"';
    return quoted;
}

bool AddBookmark(const std::wstring& selectedPath) {
    // Without a recorded install folder the wizard would write into the host's current folder.
    if (!BookmarksFolderIsUsable()) return false;
    const std::wstring folder = shared::BookmarksFolder;
    MakeBookmarksFolder();

    TWizardFill fill = {WizardLocationText(selectedPath)};
    HWND previous = GetForegroundWindow();
    const std::wstring parameters = L"appwiz.cpl,NewLinkHere " + folder;
    ShellExecuteW(nullptr, L"open", L"rundll32.exe", parameters.c_str(), nullptr, SW_SHOWNA);
    if (!WaitForForegroundChange(previous)) return false;
    FillWizardWhenForeground(fill);
    return fill.Done;
}

BOOL CALLBACK FillShortcutWizard(HWND child, LPARAM lParam) {
    if (!TWindowClassName(child).Is("Edit")) return TRUE;
    auto& fill = *reinterpret_cast<TWizardFill*>(lParam);
    SelectAllAndClear(child);
    SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fill.LocationText.c_str()));
    PostEnter(child);
    fill.Done = true;
    return FALSE;
}

}  // namespace jex
