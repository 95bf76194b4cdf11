/*
 * Opens bookmarks in front of real windows and checks what follows: the messages two edit controls
 * receive, the calls a browser gets, or the program the shell starts. The fixture points the
 * module at a temporary bookmarks folder with one shortcut, Projects, and builds host windows
 * whose controls are logged. A typed jump is checked twice, because its sent messages arrive
 * during the call while its posted ones wait until the test dispatches the queue. PendingRestore
 * and the desktop lock outlive a test, so set-up resets the first, and tear-down waits for the
 * timer and releases the lock. The last test reaches the same jump through the menu object, from
 * timers inside a system open dialog.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <memory>

#include "message_log.h"
#include "module/shared_state.h"
#include "navigation/open_bookmark.h"
#include "navigation/pending_restore.h"
#include "platform/com_ptr.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "support/bookmark_files.h"
#include "support/scratch_registry.h"
#include "support/temp_folder.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"
#include "test_windows.h"
#include "tools/host/shell_browser.h"

using namespace jex;
using namespace jex::test;

namespace {

struct TKindCase {
    const char* ClassName;
    TTargetWindowKind Kind;
};

TEST(TargetWindowKindOf, FollowsTheActiveWindowsClassNameExactly) {
    // The sdm class matches by prefix, so bosa_sdm_XL9 counts, but bosa_sdX and a capital B do
    // not. The two shell classes must match whole: one character more, as in CabinetWClassX, gives
    // twFileDialog.
    const TKindCase cases[] = {
        {"CabinetWClass", twCabinet},   {"ExploreWClass", twExplorer},   {"bosa_sdm", twSdmDialog},
        {"bosa_sdm_XL9", twSdmDialog},  {"Bosa_sdm_Other", twFileDialog}, {"bosa_sdX", twFileDialog},
        {"CabinetWClassX", twFileDialog}, {"ExploreWClass2", twFileDialog}, {"#32770", twFileDialog},
    };
    for (const TKindCase& c : cases) {
        TTopLevelWindow window(c.ClassName);
        // The kind depends on the exact spelling, so the window must first report the name it was
        // asked to have.
        ASSERT_EQ(window.ClassName(), c.ClassName);
        EXPECT_EQ(TargetWindowKindOf(window.get()), c.Kind) << c.ClassName;
    }
}

struct TJumpCase {
    const char* Name;
    const char* HostClass;
    TSelectionKind Selection;
    // True when the path goes to the rich edit, although the plain edit comes before it in the
    // window.
    bool IntoRichEdit;
    // True when a timer is left pending that later types the control's former text back.
    bool Restores;
};

class OpenBookmarkTest : public testing::Test {
protected:
    void SetUp() override {
        // Before the bookmarks folder is set: the first start-up reads the install folder.
        StartUpModule();
        ASSERT_FALSE(temp_.path().empty());
        // The trailing backslash is needed: shortcut names are appended to this string directly.
        bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
        scoped_ = std::make_unique<TScopedBookmarksFolder>(bookmarks_);
        folder_ = temp_.MakeFolder("Target Folder");
        ASSERT_TRUE(MakeShellLink(folder_, bookmarks_ + "Projects.lnk"));
        // Both values belong to the process; a leftover from an earlier test would pass for a
        // result of this one.
        PendingRestore.SavedEditText.clear();
        PendingRestore.RestoreTimerId = 0;
    }
    void TearDown() override {
        // The restore runs from a timer message, so the queue must be dispatched for it to happen.
        // Left pending, it could fire in the middle of the next test.
        DispatchUntil([] { return PendingRestore.RestoreTimerId == 0; }, 3000);
        // A null window releases the lock, so that a test which failed halfway does not leave it
        // to the next.
        LockWindowUpdate(nullptr);
    }

    // The bookmark as a menu built now shows it; one the menu leaves out is missing.
    static TBookmark Shown(const std::string& name) {
        for (const TBookmark& bookmark : RefreshBookmarkList()) {
            if (bookmark.Name == Widen(name)) return bookmark;
        }
        // Lets a test open a name that has no shortcut at all, such as "Never There".
        return {Widen(name), bkMissing, {}};
    }
    // Reads the list anew at each call, so shortcuts a test writes after set-up are found too.
    void Open(const std::string& name, TSelectionKind selection, IUnknown* site = nullptr) {
        OpenBookmark(Shown(name), selection, site);
    }

    // The host window the menu was opened in, active, with an "Edit" before a "RichEdit20W".
    struct THost {
        // The two controls are children of this window and are destroyed with it, so the host must
        // be kept for as long as their handles are used.
        std::unique_ptr<TTopLevelWindow> Window;
        HWND Edit;
        HWND Rich;
    };
    THost MakeHost(const char* className) {
        THost host{std::make_unique<TTopLevelWindow>(className, "Open"), nullptr, nullptr};
        host.Edit = MakeChild(host.Window->get(), "Edit", "report.txt");
        host.Rich = MakeChild(host.Window->get(), "RichEdit20W", "rich.txt");
        // Fixes which control comes first, since the expected target of a jump depends on that
        // order.
        ArrangeInOrder({host.Edit, host.Rich});
        log_.Watch(host.Edit);
        log_.Watch(host.Rich);
        // OpenBookmark is handed no window: it works on the active one, so the host must be active
        // before the jump.
        host.Window->Activate();
        return host;
    }

    // The jump of a window whose site does not browse (or that has none): typed, and typed
    // back in dialogs.
    void ExpectTypingJump(const TJumpCase& param, const host::TBrowserBehaviour* site);

    // Declared first and so destroyed last: the folder setting in scoped_ ends before the folder
    // it names goes.
    TTempFolder temp_;
    std::string bookmarks_;
    std::unique_ptr<TScopedBookmarksFolder> scoped_;
    std::string folder_;
    TMessageLog log_;
};

// GoogleTest finds this overload by its name and shows the case's name in failures instead of the
// struct's bytes.
void PrintTo(const TJumpCase& c, std::ostream* out) { *out << c.Name; }

// Only the sdm class types into the rich edit, and only the two shell classes go without a
// restore. SdmPrefixInOtherCase differs from the sdm class by its capital B and is treated as a
// file dialog.
const TJumpCase jumpCases[] = {
    {"FileDialogBackground", "#32770", skBackground, false, true},
    {"FileDialogNoSelection", "#32770", skNone, false, true},
    {"SdmDialog", "bosa_sdm_Mso96", skBackground, true, true},
    {"SdmPrefixInOtherCase", "Bosa_sdm_Other", skBackground, false, true},
    {"CabinetSelectedFolder", "CabinetWClass", skFolder, false, false},
    {"ExplorerSelectedFile", "ExploreWClass", skFile, false, false},
};

class FolderBookmark : public OpenBookmarkTest, public testing::WithParamInterface<TJumpCase> {};

TEST_P(FolderBookmark, TypesTheResolvedFolderIntoTheActiveWindow) { ExpectTypingJump(GetParam(), nullptr); }

TEST_P(FolderBookmark, BrowsesInTheSitesBrowserAndTypesNothing) {
    const TJumpCase& param = GetParam();
    THost host = MakeHost(param.HostClass);
    com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(host.Window->get(), {});

    Open("Projects", param.Selection, static_cast<IShellBrowser*>(browser.get()));
    ASSERT_EQ(browser->calls().size(), 1u);
    EXPECT_EQ(browser->calls()[0].Folder, std::wstring(folder_.begin(), folder_.end()));
    EXPECT_EQ(browser->calls()[0].Flags, static_cast<UINT>(SBSP_SAMEBROWSER | SBSP_ABSOLUTE));
    EXPECT_EQ(PendingRestore.RestoreTimerId, 0u);
    EXPECT_FALSE(DesktopIsLocked());
    // Posted messages would show up only once dispatched, so the log proves nothing before this.
    DispatchFor(300);
    EXPECT_TRUE(log_.all().empty());
    // One reference is the test's own pointer: the jump has released whatever it took.
    EXPECT_EQ(browser->references(), 1u);
}

struct TFallbackCase {
    const char* Name;
    host::TBrowserBehaviour Behaviour;
};

void PrintTo(const TFallbackCase& c, std::ostream* out) { *out << c.Name; }

// With BrowsingFails the browser is asked once and refuses; in the other two cases the browse call
// is never reached.
const TFallbackCase fallbackCases[] = {
    {"BrowsingFails", {true, true, true, E_FAIL}},
    {"NoBrowserService", {true, false, false, S_OK}},
    {"NoServiceProvider", {false, true, true, S_OK}},
};

class FolderBookmarkBrowserRefuses : public OpenBookmarkTest,
                                     public testing::WithParamInterface<std::tuple<TJumpCase, TFallbackCase>> {};

TEST_P(FolderBookmarkBrowserRefuses, TypesAsWithoutASite) {
    ExpectTypingJump(std::get<0>(GetParam()), &std::get<1>(GetParam()).Behaviour);
}

INSTANTIATE_TEST_SUITE_P(Windows, FolderBookmarkBrowserRefuses,
                         testing::Combine(testing::ValuesIn(jumpCases), testing::ValuesIn(fallbackCases)),
                         [](const auto& info) {
                             // Gives names such as SdmDialog_BrowsingFails. GoogleTest needs them
                             // unique and made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

// Makes one jump and compares the log with the expected steps before and after dispatching. A null
// site means none is passed; otherwise the site is one that cannot or will not browse, and the
// typing must come out the same.
void OpenBookmarkTest::ExpectTypingJump(const TJumpCase& param, const host::TBrowserBehaviour* site) {
    THost host = MakeHost(param.HostClass);
    ASSERT_EQ(GetActiveWindow(), host.Window->get());
    HWND typed = param.IntoRichEdit ? host.Rich : host.Edit;
    HWND untouched = param.IntoRichEdit ? host.Edit : host.Rich;
    com_ptr<host::TShellBrowser> browser;
    if (site) browser = host::TShellBrowser::Create(host.Window->get(), *site);

    Open("Projects", param.Selection, browser ? static_cast<IShellBrowser*>(browser.get()) : nullptr);
    if (browser) {
        // Either browser service is enough, but both are reached through the service provider, so
        // without that no call is expected.
        const bool reachesBrowseObject = site->ServiceProvider && (site->ShellBrowser || site->TopLevelBrowser);
        EXPECT_EQ(browser->calls().size(), reachesBrowseObject ? 1u : 0u);
        EXPECT_EQ(browser->references(), 1u);
    }
    // Nothing has been dispatched since the jump, so only the sent part of the typing has arrived.
    EXPECT_EQ(log_.StepsOf(typed), SentOnly(TypingSteps(folder_)));
    EXPECT_EQ(PendingRestore.RestoreTimerId != 0, param.Restores);

    // Where no restore is due this returns at once. The further 300 ms deliver what is still
    // posted, and would reveal typing that should not be there.
    DispatchUntil([] { return PendingRestore.RestoreTimerId == 0; }, 3000);
    DispatchFor(300);
    // These are the texts MakeHost gave the two controls.
    const std::string saved = param.IntoRichEdit ? "rich.txt" : "report.txt";
    EXPECT_EQ(log_.StepsOf(typed), param.Restores ? Concat(TypingSteps(folder_), RestoreSteps(saved))
                                                  : TypingSteps(folder_));
    EXPECT_TRUE(log_.StepsOf(untouched).empty());
    EXPECT_FALSE(DesktopIsLocked());
}

INSTANTIATE_TEST_SUITE_P(Windows, FolderBookmark, testing::ValuesIn(jumpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OpenBookmarkTest, MissingBookmarkHasNoEffect) {
    // The shortcut is made while its target exists and the target is then removed, which leaves a
    // link that leads nowhere.
    ASSERT_TRUE(MakeShellLink(temp_.MakeFolder("Gone"), bookmarks_ + "Gone.lnk"));
    RemoveFolderTree(temp_ / "Gone");
    THost host = MakeHost("#32770");
    com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(host.Window->get(), {});
    // A marker: set-up left the text empty, so an unwanted clearing would otherwise go unnoticed.
    PendingRestore.SavedEditText = L"kept";
    for (const char* name : {"Gone", "Never There"}) {
        Open(name, skBackground, static_cast<IShellBrowser*>(browser.get()));
        DispatchFor(200);
        EXPECT_TRUE(browser->calls().empty()) << name;
        EXPECT_TRUE(log_.all().empty()) << name;
        EXPECT_FALSE(DesktopIsLocked()) << name;
        EXPECT_EQ(PendingRestore.RestoreTimerId, 0u) << name;
        EXPECT_EQ(PendingRestore.SavedEditText, L"kept") << name;
    }
}

std::string RecorderPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // Keeps the backslash, so C:\out\tests.exe gives C:\out\command_recorder.exe. Without a
    // backslash, npos + 1 wraps to 0 and the bare file name is left.
    return folder.substr(0, folder.rfind('\\') + 1) + "command_recorder.exe";
}

bool WaitForFile(const std::string& path, DWORD timeout) {
    // Waits for content rather than existence, since a file just created is still empty. Messages
    // are dispatched meanwhile, so the test's windows keep answering.
    return DispatchUntil([&] { return !ReadFileBytes(path).empty(); }, timeout);
}

struct TFileCase {
    const char* Name;
    bool WithUrl;  // an internet shortcut of the same name too: the ".lnk" wins
};

void PrintTo(const TFileCase& c, std::ostream* out) { *out << c.Name; }

class FileBookmark : public OpenBookmarkTest, public testing::WithParamInterface<TFileCase> {};

TEST_P(FileBookmark, OpensTheShortcutFileThroughTheShell) {
    const std::string output = temp_ / "recorded.txt";
    // The arguments are the quoted output path and a marker word that appears nowhere else.
    ASSERT_TRUE(MakeShellLink(RecorderPath(), bookmarks_ + "Report.lnk", "\"" + output + "\" from-the-shortcut"));
    if (GetParam().WithUrl) {
        ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "Report.url", "http://example.invalid/"));
    }
    THost host = MakeHost("#32770");

    Open("Report", skBackground);
    ASSERT_TRUE(WaitForFile(output, 15000));
    // Only the shortcut carries the arguments: the shell was given the shortcut, not its target.
    EXPECT_NE(ReadFileBytes(output).find("from-the-shortcut"), std::string::npos);
    EXPECT_TRUE(log_.all().empty());
    EXPECT_FALSE(DesktopIsLocked());
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, FileBookmark,
                         testing::Values(TFileCase{"LinkOnly", false}, TFileCase{"LinkAndUrl", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TDesktopCase {
    const char* Name;
    const char* ActiveClass;
    const char* Verb;
};

void PrintTo(const TDesktopCase& c, std::ostream* out) { *out << c.Name; }

class DesktopFolderBookmark : public OpenBookmarkTest, public testing::WithParamInterface<TDesktopCase> {};

// The folder verbs of this process's HKEY_CLASSES_ROOT run the recorder, which writes down
// the verb and the folder the shell was given.
TEST_P(DesktopFolderBookmark, OpensTheFolderThroughTheShellWithTheVerbOfTheWindow) {
    const std::string output = temp_ / "recorded.txt";
    TScratchKey classes;
    for (const char* verb : {"open", "explore"}) {
        // Each verb's command carries its own word, as in: recorder, output file, explore, "%1".
        // The shell puts the folder in place of %1, and the recorded word tells which verb ran.
        const std::string command = "\"" + RecorderPath() + "\" \"" + output + "\" " + verb + " \"%1\"";
        // Written under Folder and Directory alike, because a file-system folder belongs to both
        // classes. The added '\0' makes the string's terminator part of the stored data.
        ASSERT_TRUE(WriteRegistryValue(classes.get(), std::string("Folder\\shell\\") + verb + "\\command", "", REG_SZ,
                                       command + '\0'));
        ASSERT_TRUE(WriteRegistryValue(classes.get(), std::string("Directory\\shell\\") + verb + "\\command", "",
                                       REG_SZ, command + '\0'));
    }
    // Declared after the scratch key, so the redirection ends before the key it leads to is
    // closed.
    TPredefinedKeyOverride redirect(HKEY_CLASSES_ROOT, classes.get());
    ASSERT_TRUE(redirect.active());
    THost host = MakeHost(GetParam().ActiveClass);
    // The desktop's own browser is not asked: the folder gets a window of its own.
    com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(host.Window->get(), {});

    Open("Projects", skDesktop, static_cast<IShellBrowser*>(browser.get()));
    EXPECT_TRUE(browser->calls().empty());
    ASSERT_TRUE(WaitForFile(output, 15000));
    const std::string recorded = ReadFileBytes(output);
    // The leading space and the quotes make the verb match as a whole argument and the folder as a
    // complete path.
    EXPECT_NE(recorded.find(std::string(" ") + GetParam().Verb + " \"" + folder_ + "\""), std::string::npos) << recorded;
    DispatchFor(300);
    EXPECT_TRUE(log_.all().empty());
    EXPECT_FALSE(DesktopIsLocked());
    EXPECT_EQ(PendingRestore.RestoreTimerId, 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopFolderBookmark,
                         testing::Values(TDesktopCase{"Progman", "Progman", "open"},
                                         TDesktopCase{"Explorer", "ExploreWClass", "explore"},
                                         TDesktopCase{"Cabinet", "CabinetWClass", "open"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The jump in a real Explorer-style open dialog of the system, through the module's menu
// object as a host drives it once the dialog is up: with the dialog's browser as the site
// (what WM_GETISHELLBROWSER gives), or with no site, when the file-name box is typed into.
struct TDialogRun {
    // The test sets WithSite and Log; the hook fills in the rest while the dialog runs. The
    // starting values all mean that nothing happened, so a hook that never got that far fails the
    // checks.
    bool WithSite = false;
    TMessageLog* Log = nullptr;
    HWND Dialog = nullptr;
    HWND Box = nullptr;
    HWND ActiveAtJump = nullptr;
    HRESULT Invoked = E_UNEXPECTED;
    // This and the lock are noted straight after the jump, because both are expected to be gone by
    // the end.
    bool RestorePendingAfterJump = false;
    bool LockedAfterJump = false;
    std::string FolderAfter;
    std::string SpecAfter;
};
// How the hook finds the running test's data; set only while the dialog is open.
TDialogRun* dialogRun = nullptr;

constexpr UINT_PTR JumpTimer = 1;
constexpr UINT_PTR CheckTimer = 2;
constexpr UINT_PTR GiveUpTimer = 3;

std::string DialogString(HWND dialog, UINT message) {
    char text[MAX_PATH * 2] = {};
    // The zeroed buffer yields an empty string if the dialog writes nothing.
    SendMessageA(dialog, message, sizeof(text), reinterpret_cast<LPARAM>(text));
    return text;
}

BOOL CALLBACK FindFirstVisibleEdit(HWND child, LPARAM param) {
    char name[16] = "";
    // TRUE goes on to the next child and FALSE ends the search. Class names too long for the
    // buffer are cut, which still cannot turn them into "Edit".
    if (!IsWindowVisible(child) || !GetClassNameA(child, name, sizeof(name)) || std::string(name) != "Edit") return TRUE;
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
}

// Initialize on the dialog's folder, QueryContextMenu, the site, then InvokeCommand of the
// first bookmark (the only one: Projects).
HRESULT JumpThroughTheMenuObject(const TDialogRun& run) {
    com_ptr<IShellExtInit> init;
    com_ptr<IContextMenu> menu;
    com_ptr<IObjectWithSite> withSite;
    HRESULT hr = ContextMenuFactory()->CreateInstance(nullptr, IID_IShellExtInit, init.put_void());
    // Each step stores its result in hr and the first failure ends the chain, so hr holds that
    // failure.
    if (FAILED(hr) || FAILED(hr = init.query_to(IID_IContextMenu, menu)) || FAILED(hr = init.query_to(IID_IObjectWithSite, withSite)))
        return hr;
    PIDLIST_ABSOLUTE folder = ILCreateFromPathA(DialogString(run.Dialog, CDM_GETFOLDERPATH).c_str());
    hr = init->Initialize(folder, nullptr, nullptr);
    // Freed before the result is examined, so the early return does not leak the list.
    ILFree(folder);
    if (FAILED(hr)) return hr;
    const unique_hmenu host(CreatePopupMenu());
    hr = menu->QueryContextMenu(host.get(), 0, 1, 0x7FFF, CMF_NORMAL);
    if (FAILED(hr)) return hr;
    if (run.WithSite) {
        // The dialog answers with a bare pointer, which is neither owned nor released here.
        auto* browser = reinterpret_cast<IShellBrowser*>(SendMessageA(run.Dialog, host::WM_GETISHELLBROWSER, 0, 0));
        if (!browser) return E_NOINTERFACE;
        if (FAILED(hr = withSite->SetSite(browser))) return hr;
    }
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof(info);
    info.hwnd = run.Dialog;
    // A verb with a zero high word is an offset from the first command id, so 0 is the menu's
    // first item.
    info.lpVerb = MAKEINTRESOURCEA(0);
    info.nShow = SW_SHOWNORMAL;
    hr = menu->InvokeCommand(&info);
    // Done whether or not the command succeeded, so the menu object is told to let go of the
    // browser while the dialog still exists.
    withSite->SetSite(nullptr);
    return hr;
}

// Runs the test in steps inside the dialog's own message loop: when set-up is done it starts the
// timers, the first timer makes the jump, and a later one reads the outcome and closes the dialog.
UINT_PTR CALLBACK JumpingHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
    TDialogRun& run = *dialogRun;
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
        // An Explorer-style hook is given a child window; the dialog itself is its parent.
        run.Dialog = GetParent(hook);
        SetTimer(hook, JumpTimer, 300, nullptr);
        SetTimer(hook, GiveUpTimer, 15000, nullptr);
    } else if (message == WM_TIMER && wParam == JumpTimer) {
        // Timers repeat until killed, and the jump must happen once.
        KillTimer(hook, JumpTimer);
        EnumChildWindows(run.Dialog, FindFirstVisibleEdit, reinterpret_cast<LPARAM>(&run.Box));
        if (run.Box) run.Log->Watch(run.Box);
        // Without a site the path is typed into the active window, so the dialog must be that
        // window; the test checks ActiveAtJump afterwards.
        SetForegroundWindow(run.Dialog);
        SetActiveWindow(run.Dialog);
        run.ActiveAtJump = GetActiveWindow();
        run.Invoked = JumpThroughTheMenuObject(run);
        run.RestorePendingAfterJump = PendingRestore.RestoreTimerId != 0;
        run.LockedAfterJump = DesktopIsLocked();
        // Leaves the dialog time to change folder and, in the typed case, the restore time to run
        // before the results are read.
        SetTimer(hook, CheckTimer, 1500, nullptr);
        // Timers fire in the order they fall due: the give-up, counted again from here, comes
        // after the check however long the dialog took to get this far.
        SetTimer(hook, GiveUpTimer, 15000, nullptr);
    } else if (message == WM_TIMER && (wParam == CheckTimer || wParam == GiveUpTimer)) {
        KillTimer(hook, wParam);
        // On giving up, both strings stay empty and the test fails instead of hanging.
        if (wParam == CheckTimer) {
            run.FolderAfter = DialogString(run.Dialog, CDM_GETFOLDERPATH);
            run.SpecAfter = DialogString(run.Dialog, CDM_GETSPEC);
        }
        // Posted, so that the dialog closes after the hook has returned.
        PostMessageA(run.Dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

class RealOpenDialog : public OpenBookmarkTest, public testing::WithParamInterface<bool> {};

TEST_P(RealOpenDialog, MovesToTheFolderAndKeepsTheFileName) {
    const bool withSite = GetParam();
    const std::string start = temp_.MakeFolder("Start");
    TDialogRun run;
    run.WithSite = withSite;
    run.Log = &log_;
    dialogRun = &run;
    char file[MAX_PATH] = "report.txt";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    // The list of filter pairs ends with two nulls: the one written here and the literal's own.
    dialog.lpstrFilter = "All files\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = start.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
    dialog.lpfnHook = JumpingHook;

    // Returns only when the hook has closed the dialog. It is closed by cancelling, so the result
    // says nothing about the jump.
    GetOpenFileNameA(&dialog);
    dialogRun = nullptr;

    ASSERT_NE(run.Dialog, nullptr);
    ASSERT_NE(run.Box, nullptr);
    EXPECT_EQ(run.ActiveAtJump, run.Dialog);
    EXPECT_EQ(run.Invoked, S_OK);
    EXPECT_EQ(run.FolderAfter, folder_);
    // Without a site the box held the path for a while, so this also shows that the old name was
    // typed back.
    EXPECT_EQ(run.SpecAfter, "report.txt");
    // Browsing touches nothing: no keystroke, no restore to wait for, no lock.
    std::vector<TStep> chars;
    // A live dialog sends its box many other messages; only characters tell typing apart.
    for (const TStep& step : log_.StepsOf(run.Box))
        if (step.Message == WM_CHAR) chars.push_back(step);
    EXPECT_EQ(chars.empty(), withSite);
    EXPECT_EQ(run.RestorePendingAfterJump, !withSite);
    EXPECT_EQ(run.LockedAfterJump, !withSite);
    EXPECT_EQ(PendingRestore.RestoreTimerId, 0u);
    EXPECT_FALSE(DesktopIsLocked());
}

INSTANTIATE_TEST_SUITE_P(Hosts, RealOpenDialog, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "BrowserAsSite" : "NoSite"); });

}  // namespace
