#include "shell_windows.h"

#include <objbase.h>
#include <commdlg.h>
#include <commctrl.h>

#include <cstdio>

#include "menu_hook.h"
#include "report_listener.h"
#include "window_search.h"

namespace jex::demo {
namespace {

bool Before(DWORD deadline) { return static_cast<int>(deadline - GetTickCount()) > 0; }

std::string LastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 3 && trimmed.back() == '\\') trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of('\\');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

struct TProcessWindow {
    DWORD Process;
    std::string Title;
    HWND Found = nullptr;
};

BOOL CALLBACK FindExplorerWindow(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<TProcessWindow*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (ClassName(window) != "ExplorerWClass" || process != wanted->Process || WindowTitle(window) != wanted->Title)
        return TRUE;
    wanted->Found = window;
    return FALSE;
}

BOOL CALLBACK ListExplorerWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (ClassName(window) == "ExplorerWClass")
        std::printf("    process %lu \"%s\"%s\n", process, WindowTitle(window).c_str(), IsWindowVisible(window) ? "" : " (hidden)");
    return TRUE;
}

}  // namespace

HWND ShellViewOf(HWND root) { return FirstVisibleChild(root, "SHELLDLL_DefView"); }

bool RightClickViewBackground(HWND root) {
    HWND list = FindWindowExA(ShellViewOf(root), nullptr, "SysListView32", nullptr);
    RECT client = {};
    if (!list || !GetClientRect(list, &client) || client.right < 40 || client.bottom < 40) return false;
    // Inside the list, a quarter of the way in, as a person right-clicks: the menu and its
    // submenu then open over the window, not over its border or off its edge.
    POINT point = {client.right / 4, client.bottom / 4};
    POINT screen = point;
    ClientToScreen(list, &screen);
    // The menu opens where the cursor is when the click is taken from the queue.
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(point.x, point.y);
    return PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, at) && PostMessageA(list, WM_RBUTTONUP, 0, at);
}

TFileDialog::TFileDialog(std::string startFolder, std::string title)
    : startFolder_(std::move(startFolder)), title_(std::move(title)), ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_.reset(CreateThread(nullptr, 0, &TFileDialog::Run, this, 0, nullptr));
    if (!thread_ || !ready_) return;
    HANDLE waits[] = {ready_.get(), thread_.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, 10000) != WAIT_OBJECT_0) dialog_ = nullptr;
    PumpFor(300);  // the dialog fills its list after it reports itself ready
}

TFileDialog::~TFileDialog() { Close(); }

DWORD WINAPI TFileDialog::Run(void* param) {
    auto* self = static_cast<TFileDialog*>(param);
    CoInitialize(nullptr);
    HHOOK hook = InstallMenuHook(GetCurrentThreadId());
    char file[MAX_PATH + 1] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFilter = "All files (*.*)\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrInitialDir = self->startFolder_.c_str();
    dialog.lpstrTitle = self->title_.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    dialog.lpfnHook = &TFileDialog::Hook;
    dialog.lCustData = reinterpret_cast<LPARAM>(self);
    GetOpenFileNameA(&dialog);
    if (hook) UnhookWindowsHookEx(hook);
    CoUninitialize();
    return 0;
}

UINT_PTR CALLBACK TFileDialog::Hook(HWND hookDialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hookDialog, GWLP_USERDATA, reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData);
    } else if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
        auto* self = reinterpret_cast<TFileDialog*>(GetWindowLongPtrA(hookDialog, GWLP_USERDATA));
        if (self) {
            self->dialog_ = GetParent(hookDialog);
            SetEvent(self->ready_.get());
        }
    }
    return 0;
}

// The box the module types into: the dialog's first visible Edit.
HWND TFileDialog::FileNameBox() const { return FirstVisibleChild(dialog_, "Edit"); }

std::string TFileDialog::Ask(UINT message) const {
    char text[MAX_PATH + 1] = "";
    DWORD_PTR ignored = 0;
    if (dialog_)
        SendMessageTimeoutA(dialog_, message, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored);
    return text;
}

std::string TFileDialog::FolderPath() const { return Ask(CDM_GETFOLDERPATH); }

std::string TFileDialog::FileName() const { return Ask(CDM_GETSPEC); }

bool TFileDialog::Close() {
    if (!thread_) return true;
    if (dialog_ && IsWindow(dialog_)) PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
    const bool closed = WaitForSingleObject(thread_.get(), 10000) == WAIT_OBJECT_0;
    // A thread that does not end is left to the process's end rather than killed holding locks.
    if (closed) thread_.reset();
    dialog_ = nullptr;
    return closed;
}

void TFileDialog::WaitUntilClosed() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    dialog_ = nullptr;
}

TExplorerWindow::TExplorerWindow(const std::string& folder) {
    char windows[MAX_PATH + 1] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string command = std::string(windows) + "\\explorer.exe \"" + folder + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
    CloseHandle(process.hThread);
    process_.reset(process.hProcess);
    TProcessWindow wanted{process.dwProcessId, LastComponent(folder)};
    const DWORD deadline = GetTickCount() + 15000;
    // The title changes before the view of the folder is in place.
    while (!(wanted.Found && ShellViewOf(wanted.Found)) && Before(deadline)) {
        Sleep(100);
        wanted.Found = nullptr;
        EnumWindows(FindExplorerWindow, reinterpret_cast<LPARAM>(&wanted));
    }
    if (!wanted.Found) {
        std::printf("  no explorer window of process %lu titled \"%s\"; explorer windows:\n", process.dwProcessId,
                    wanted.Title.c_str());
        EnumWindows(ListExplorerWindow, 0);
        return;
    }
    if (!ShellViewOf(wanted.Found)) {
        std::printf("  the explorer window has no folder view\n");
        return;
    }
    window_ = wanted.Found;
    hook_ = InstallMenuHook(GetWindowThreadProcessId(window_, nullptr));
    if (!hook_) window_ = nullptr;
}

TExplorerWindow::~TExplorerWindow() { Close(); }

std::string TExplorerWindow::Title() const { return WindowTitle(window_); }

bool TExplorerWindow::Close() {
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    if (!process_) return true;
    if (window_ && IsWindow(window_)) PostMessageA(window_, WM_CLOSE, 0, 0);
    bool closed = WaitForSingleObject(process_.get(), 10000) == WAIT_OBJECT_0;
    if (!closed) TerminateProcess(process_.get(), 1);  // our own child
    process_.reset();
    window_ = nullptr;
    return closed;
}

}  // namespace jex::demo
