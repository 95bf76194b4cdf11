#include "store/shortcut_wizard.h"

#include <shellapi.h>

#include "platform/window_class_name.h"
#include "server/work.h"
#include "store/install_folder.h"
#include "store/shortcut_files.h"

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
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void FillWizardWhenForeground() {
    const ULONGLONG deadline = GetTickCount64() + WizardFillTimeout;
    for (;;) {
        HWND wizard = FindWindowA(WizardClass, WizardTitle);
        if (wizard && wizard == GetForegroundWindow()) {
            LockWindowUpdate(wizard);
            EnumChildWindows(wizard, FillShortcutWizard, 0);
            LockWindowUpdate(nullptr);
        }
        if (!DispatchWaitingMessages() || work::WizardDone) return;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        // Wakes at once for a message; otherwise the next pass comes a moment later instead of
        // spinning the host's thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, WizardPollInterval, QS_ALLINPUT);
    }
}

}  // namespace

std::string WizardLocationText(const std::string& path) {
    if (path.find(' ') == std::string::npos) return path;
    return '"' + path + '"';
}

void AddBookmark() {
    // Without a recorded install folder the wizard would write into the host's current folder.
    if (!BookmarksFolderIsUsable()) return;
    const std::string folder = work::BookmarksFolder;
    if (!FolderExists(folder)) CreateDirectoryA(folder.c_str(), nullptr);

    HWND previous = GetForegroundWindow();
    const std::string parameters = "appwiz.cpl,NewLinkHere " + folder;
    ShellExecuteA(nullptr, "open", "rundll32.exe", parameters.c_str(), nullptr, SW_SHOWNA);
    if (!WaitForForegroundChange(previous)) return;

    work::WizardDone = false;
    FillWizardWhenForeground();
}

BOOL CALLBACK FillShortcutWizard(HWND child, LPARAM) {
    if (!WindowClassName(child).Is("Edit")) return TRUE;
    try {
        const std::string location = WizardLocationText(work::SelectedPath);
        SendMessageA(child, EM_SETSEL, 0, -1);
        SendMessageA(child, WM_CLEAR, 0, 0);
        SendMessageA(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(location.c_str()));
        PostMessageA(child, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(child, WM_KEYUP, VK_RETURN, 0);
        work::WizardDone = true;
    } catch (...) {
        // Out of memory: this child stays empty and the wait runs out.
    }
    return FALSE;
}

}  // namespace jex
