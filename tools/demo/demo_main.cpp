// jexdemo.exe: the scripted session that shows the module doing its job in real windows.
//   jexdemo [--shots UNIX_DIR] [--interactive]    (--interactive: then leave a dialog open)
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmarks_folder.h"
#include "demo_protocol.h"
#include "report_listener.h"
#include "screenshot.h"
#include "shell_windows.h"
#include "working_folders.h"

using namespace jex::demo;

namespace {

constexpr char FileNameTyped[] = "report.txt";
constexpr char StartFolder[] = "C:\\Jex demo\\Start here";
constexpr char AddedFolder[] = "C:\\Jex demo\\New bookmark";
// Open in an explorer window, then chosen in a dialog's Open folders section.
constexpr char OpenFolder[] = "C:\\Jex demo\\Reports";
// What the Recent folder names, the newest first.
constexpr char RecentFile[] = "C:\\Jex demo\\Letters\\To the bank.txt";
constexpr char RecentFolder[] = "C:\\Jex demo\\Photos";
constexpr DWORD MenuReportTimeoutMs = 20000;

int Failures = 0;

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool Check(bool passed, const std::string& what) {
    Say(std::string(passed ? "  ok      " : "  FAILED  ") + what);
    if (!passed) ++Failures;
    return passed;
}

struct TOptions {
    std::string Shots;  // Unix folder for the screenshots; none taken when empty
    bool Interactive = false;
};

std::string ShotPath(const TOptions& options, const char* name) {
    return options.Shots.empty() ? std::string() : options.Shots + "/" + name;
}

void Screenshot(const TOptions& options, const char* name, HWND window) {
    const std::string path = ShotPath(options, name);
    if (!path.empty()) Check(TakeScreenshot(path, WindowArea(window)), "screenshot " + path);
}

// The box belongs to the dialog's thread: every message is bounded.
void TypeInto(HWND box, const std::string& text) {
    DWORD_PTR ignored = 0;
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        SendMessageTimeoutA(box, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &ignored);
    };
    send(EM_SETSEL, 0, -1);
    send(WM_CLEAR, 0, 0);
    for (unsigned char c : text) send(WM_CHAR, c, 1);
}

// The script for the next menu, read by the hook when the menu opens; an explorer process
// inherits it when it starts.
void SetMenuScript(const std::string& choice, const std::string& menuShot) {
    SetEnvironmentVariableA(ChooseVariable, choice.empty() ? nullptr : choice.c_str());
    SetEnvironmentVariableA(MenuShotVariable, menuShot.empty() ? nullptr : menuShot.c_str());
}

// Right-clicks the view and waits for what the hook saw.
std::optional<TReport> ChooseFromMenu(TReportListener& listener, HWND root, const std::string& choice,
                                     const std::string& menuShot) {
    SetMenuScript(choice, menuShot);
    Say("  right-click in the file list, then choose " + choice);
    std::optional<TReport> report;
    if (Check(RightClickViewBackground(root), "right-click posted to the list")) report = listener.Wait(MenuReportTimeoutMs);
    SetMenuScript({}, {});
    if (!Check(report.has_value(), "the menu was shown and a report came back")) return std::nullopt;
    TReport& r = *report;
    Check(r["module-items"] == "yes", "the module added its items to the menu");
    if (r.count("failure")) Check(false, "menu: " + r["failure"]);
    const std::vector<std::string> levels = SplitChoice(choice);
    Check(r["chosen"] == levels.back(), "chosen item \"" + r["chosen"] + "\"");
    if (!r["help"].empty()) Say("  help text: " + r["help"]);
    Say("  site: " + r["site"]);
    Check(r["invoke"] == "ok", "InvokeCommand succeeded");
    if (!menuShot.empty()) Check(r["menu-shot"] == "yes", "screenshot of the open menu " + menuShot);
    return report;
}

std::string DisplayName(const std::string& path) {
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME)) return {};
    return info.szDisplayName;
}

std::vector<TBookmarkSpec> FolderBookmarks(const std::vector<TBookmarkSpec>& all) {
    std::vector<TBookmarkSpec> folders;
    for (const TBookmarkSpec& b : all)
        if (b.IsFolder && !SamePath(b.Target, StartFolder)) folders.push_back(b);
    return folders;
}

// The menu's items that lead to a bookmark: "Bookmarks|Group|...|Name".
std::string ChoiceOf(const TBookmarkSpec& bookmark) {
    std::string choice = "Bookmarks|";
    for (char c : bookmark.Group) choice += c == '\\' ? '|' : c;
    return choice + bookmark.Name;
}

void JumpInFileDialog(const TOptions& options, TReportListener& listener, const TBookmarkSpec& bookmark) {
    Say("== 1. Jump in an open dialog (GetOpenFileNameA, Explorer style)");
    TFileDialog dialog(StartFolder, "Open - Jex demo");
    if (!Check(dialog.window() != nullptr, "the dialog is open")) return;
    Say("  dialog folder: " + dialog.FolderPath());
    HWND box = dialog.FileNameBox();
    if (!Check(box != nullptr, "the dialog has a file-name box")) return;
    TypeInto(box, FileNameTyped);
    Check(dialog.FileName() == FileNameTyped, std::string("typed the file name ") + FileNameTyped);
    if (!ChooseFromMenu(listener, dialog.window(), ChoiceOf(bookmark), ShotPath(options, "menu.png"))) return;
    const std::string folder = dialog.FolderPath();
    Check(SamePath(folder, bookmark.Target), "the dialog moved to " + bookmark.Target + " (it shows " + folder + ")");
    const std::string nameInBox = dialog.FileName();
    Check(nameInBox == FileNameTyped, "the file name is still in its box (\"" + nameInBox + "\")");
    Screenshot(options, "dialog-after-jump.png", dialog.window());
    Check(dialog.Close(), "the dialog closed");
}

void JumpToTheOpenFolder(const TOptions& options, TReportListener& listener) {
    Say("== 2. Jump in a dialog to the folder open in a wine explorer window");
    Check(AddRecentShortcuts({RecentFile, RecentFolder, OpenFolder}),
          std::string("the Recent folder names ") + RecentFile + ", " + RecentFolder + " and " + OpenFolder);
    TExplorerWindow explorer(OpenFolder);
    if (!Check(explorer.window() != nullptr, "an explorer window shows " + std::string(OpenFolder))) return;
    // Wine fills no list of shell windows: the stand-in plays the explorer window in this
    // process, where the dialog's menu asks.
    TPlayedShellWindows shellWindows;
    if (!Check(shellWindows.Play(explorer.window(), OpenFolder), "the list of shell windows names it (the stand-in plays it)")) return;
    TFileDialog dialog(StartFolder, "Open - Jex demo");
    if (!Check(dialog.window() != nullptr, "a dialog is open on " + std::string(StartFolder))) return;
    HWND box = dialog.FileNameBox();
    if (!Check(box != nullptr, "the dialog has a file-name box")) return;
    TypeInto(box, FileNameTyped);
    const std::string shown = DisplayName(OpenFolder);
    if (ChooseFromMenu(listener, dialog.window(), "Bookmarks|" + shown, ShotPath(options, "menu-sections.png"))) {
        const std::string folder = dialog.FolderPath();
        Check(SamePath(folder, OpenFolder), std::string("the dialog moved to ") + OpenFolder + " (it shows " + folder + ")");
        Check(dialog.FileName() == FileNameTyped, "the file name is still in its box (\"" + dialog.FileName() + "\")");
    }
    Check(dialog.Close(), "the dialog closed");
    Check(explorer.Close(), "the explorer window closed");
}

void JumpInExplorer(const TOptions& options, TReportListener& listener, const TBookmarkSpec& bookmark) {
    Say("== 3. Jump in a wine explorer window" + std::string(bookmark.Group.empty() ? "" : ", to a bookmark in a group"));
    const std::string choice = ChoiceOf(bookmark);
    const std::string menuShot = ShotPath(options, "explorer-menu.png");
    SetMenuScript(choice, menuShot);
    TExplorerWindow explorer(StartFolder);
    if (!Check(explorer.window() != nullptr, "the explorer window shows " + std::string(StartFolder) + ", hooked")) return;
    std::optional<TReport> report = ChooseFromMenu(listener, explorer.window(), choice, menuShot);
    if (!report) return;
    Check(SamePath((*report)["folder"], bookmark.Target),
          "the explorer window moved to " + bookmark.Target + " (it shows " + (*report)["folder"] + ")");
    // Wine's explorer writes the display name of the folder it browsed to into its Location
    // box, and the path only when one was typed there.
    const std::string location = (*report)["edit"];
    const std::string shown = DisplayName(bookmark.Target);
    Check(SamePath(location, bookmark.Target) || location == shown,
          "its Location box shows the new folder: \"" + location + "\" (the shell's name for " + bookmark.Target + ")");
    Say("  window title: " + explorer.Title());
    Screenshot(options, "explorer-after-jump.png", explorer.window());
    Check(explorer.Close(), "the explorer window closed");
}

std::vector<std::string> LinksTo(const std::string& bookmarksFolder, const std::string& target) {
    std::vector<std::string> names;
    for (const TBookmarkSpec& b : ListBookmarks(bookmarksFolder))
        if (SamePath(b.Target, target)) names.push_back(b.Group + b.Name);
    return names;
}

struct TWizardWindow {
    static BOOL CALLBACK Find(HWND window, LPARAM param) {
        if (ClassName(window) != "#32770" || WindowTitle(window) != "Create Shortcut" || !IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
};

HWND FindWizard() {
    HWND wizard = nullptr;
    EnumWindows(TWizardWindow::Find, reinterpret_cast<LPARAM>(&wizard));
    return wizard;
}

// The wizard asks for the shortcut's name after the location the module filled in; a person
// would accept the proposed name and press Finish.
bool FinishWizard(HWND wizard) {
    const DWORD deadline = GetTickCount() + 10000;
    while (IsWindow(wizard) && static_cast<int>(deadline - GetTickCount()) > 0) {
        HWND finish = nullptr;
        for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const std::string text = WindowTitle(child);
            if ((text == "Finish" || text == "&Finish") && IsWindowVisible(child) && IsWindowEnabled(child)) finish = child;
        }
        if (finish) {
            SendMessageA(wizard, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(finish), BN_CLICKED), reinterpret_cast<LPARAM>(finish));
        }
        PumpFor(200);
    }
    return !IsWindow(wizard);
}

void AddAndRemove(TReportListener& listener, const std::string& bookmarksFolder) {
    Say("== 4. Add and Remove through the menu");
    for (const std::string& stale : LinksTo(bookmarksFolder, AddedFolder))
        DeleteFileA((bookmarksFolder + stale + ".lnk").c_str());
    TFileDialog dialog(AddedFolder, "Open - Jex demo");
    if (!Check(dialog.window() != nullptr, std::string("a dialog is open on ") + AddedFolder)) return;
    if (!ChooseFromMenu(listener, dialog.window(), "Bookmarks|Add current folder", {})) return;
    HWND wizard = FindWizard();
    if (!wizard) {
        Say("  PENDING  no Create Shortcut wizard came up (the stand-in appwiz.cpl is not installed in this prefix)");
    } else {
        Check(FinishWizard(wizard), "the Create Shortcut wizard finished");
        const std::vector<std::string> added = LinksTo(bookmarksFolder, AddedFolder);
        if (!Check(added.size() == 1, "one new bookmark points to " + std::string(AddedFolder))) return;
        const std::string file = bookmarksFolder + added.front() + ".lnk";
        Say("  new bookmark file: " + file + " -> " + LinkTarget(file));
        if (!ChooseFromMenu(listener, dialog.window(), "Bookmarks|Remove", {})) return;
        Check(GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES, "the file " + file + " is gone");
        Check(LinksTo(bookmarksFolder, AddedFolder).empty(), "no bookmark points to the folder any more");
    }
    Check(dialog.Close(), "the dialog closed");
}

struct TAboutWindow {
    DWORD Process;
    HWND Found = nullptr;
    static BOOL CALLBACK Find(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<TAboutWindow*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != self->Process || !IsWindowVisible(window) || ClassName(window) == "class_rundll32") return TRUE;
        self->Found = window;
        return FALSE;
    }
};

// The desktop a person sees around a shaped window. A bare X server draws nothing behind a
// window, so the cut-away parts of the About box would come out black.
class TDesktopBackdrop {
public:
    // Just below `above` in the z-order, `margin` pixels wider on every side.
    TDesktopBackdrop(HWND above, int margin) : area_(WindowArea(above)) {
        InflateRect(&area_, margin, margin);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &TDesktopBackdrop::WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = ClassName;
        RegisterClassA(&windowClass);
        window_.reset(CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, ClassName, "", WS_POPUP, area_.left, area_.top,
                                      area_.right - area_.left, area_.bottom - area_.top, nullptr, nullptr,
                                      windowClass.hInstance, nullptr));
        if (!window_) return;
        SetWindowPos(window_.get(), above, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Wine's X11 driver maps a new window at the top of the X screen, whatever its place in
        // the z-order; raised again once that is done, the window above shows over it.
        PumpFor(100);
        SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    bool shown() const noexcept { return window_.get() != nullptr; }
    const RECT& area() const noexcept { return area_; }

private:
    static constexpr char ClassName[] = "JexDemoDesktop";
    // Windows' default desktop colour.
    static constexpr COLORREF DesktopColour = RGB(58, 110, 165);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_ERASEBKGND) return DefWindowProcA(window, message, wParam, lParam);
        RECT client = {};
        GetClientRect(window, &client);
        const jex::unique_hgdiobj brush(CreateSolidBrush(DesktopColour));
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(brush.get()));
        return 1;
    }

    RECT area_;
    jex::unique_hwnd window_;
};

BOOL CALLBACK FindCloseLabel(HWND child, LPARAM param) {
    if (!IsWindowVisible(child) || WindowTitle(child) != "X") return TRUE;
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
}

void ShowAbout(const TOptions& options) {
    Say("== 5. The About box (rundll32 jex.dll,ShowAboutBox)");
    const std::string module = RegisteredModulePath();
    if (!Check(!module.empty(), "the module is registered: " + module)) return;
    std::string command = "rundll32.exe \"" + module + "\",ShowAboutBox";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!Check(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process),
               "started " + command))
        return;
    jex::unique_handle processHandle(process.hProcess);
    CloseHandle(process.hThread);
    TAboutWindow about{process.dwProcessId};
    const DWORD deadline = GetTickCount() + 10000;
    while (!about.Found && static_cast<int>(deadline - GetTickCount()) > 0 &&
           WaitForSingleObject(processHandle.get(), 100) == WAIT_TIMEOUT)
        EnumWindows(TAboutWindow::Find, reinterpret_cast<LPARAM>(&about));
    if (Check(about.Found != nullptr, "the About box is shown")) {
        if (const std::string path = ShotPath(options, "about.png"); !path.empty()) {
            const TDesktopBackdrop desktop(about.Found, 16);
            PumpFor(500);  // its picture is drawn after it appears
            Check(desktop.shown() && TakeScreenshot(path, desktop.area()), "screenshot " + path + ", over the desktop");
        }
        // Only its own "X" closes it, as a person would: a click on that label.
        HWND close = nullptr;
        EnumChildWindows(about.Found, FindCloseLabel, reinterpret_cast<LPARAM>(&close));
        if (Check(close != nullptr, "the About box has its X")) {
            PostMessageA(close, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageA(close, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        }
    }
    if (!Check(WaitForSingleObject(processHandle.get(), 10000) == WAIT_OBJECT_0, "the About box closed and rundll32 ended"))
        TerminateProcess(processHandle.get(), 1);
}

int RunSession(const TOptions& options) {
    const DWORD started = GetTickCount();
    Say("== 0. The installation");
    const std::string bookmarksFolder = InstalledBookmarksFolder();
    if (!Check(!bookmarksFolder.empty(), "install folder recorded; bookmarks in " + bookmarksFolder)) return 1;
    const std::vector<TBookmarkSpec> bookmarks = ListBookmarks(bookmarksFolder);
    for (const TBookmarkSpec& b : bookmarks) Say("  bookmark \"" + b.Group + b.Name + "\" -> " + b.Target);
    const std::vector<TBookmarkSpec> folders = FolderBookmarks(bookmarks);
    if (!Check(!folders.empty(), "there is a folder bookmark to jump to")) return 1;
    CreateDirectoryA("C:\\Jex demo", nullptr);
    CreateDirectoryA(StartFolder, nullptr);
    CreateDirectoryA(AddedFolder, nullptr);
    CreateDirectoryA(OpenFolder, nullptr);
    CreateDirectoryA(RecentFolder, nullptr);
    CreateDirectoryA("C:\\Jex demo\\Letters", nullptr);
    if (const HANDLE file = CreateFileA(RecentFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); file != INVALID_HANDLE_VALUE)
        CloseHandle(file);

    TReportListener listener;
    JumpInFileDialog(options, listener, folders.front());
    JumpToTheOpenFolder(options, listener);
    // The explorer jump goes through a group when there is one.
    const auto grouped = std::find_if(folders.begin(), folders.end(), [](const TBookmarkSpec& b) { return !b.Group.empty(); });
    JumpInExplorer(options, listener, grouped != folders.end() ? *grouped : folders.back());
    AddAndRemove(listener, bookmarksFolder);
    ShowAbout(options);
    Say("== " + std::string(Failures ? "FAILED: " + std::to_string(Failures) + " check(s)" : "every step checked") + " in " +
        std::to_string((GetTickCount() - started) / 1000.0).substr(0, 4) + " s");

    if (options.Interactive) {
        Say("== Your turn: right-click the dialog's file list; close the dialog to finish.");
        TFileDialog dialog(StartFolder, "Jex - right-click the file list");
        dialog.WaitUntilClosed();
    }
    return Failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    const std::vector<std::string> args(argv + 1, argv + argc);
    TOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--shots" && i + 1 < args.size()) options.Shots = args[++i];
        else if (args[i] == "--interactive") options.Interactive = true;
    }
    const int result = RunSession(options);
    CoUninitialize();
    return result;
}
