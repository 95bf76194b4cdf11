// Adding through the Create Shortcut wizard, with the stand-in wizard of tools/appwiz that the
// prefix runs in place of Wine's appwiz.cpl.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "navigation/shortcut_wizard.h"
#include "platform/file_attributes.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "support/bookmark_files.h"
#include "support/import_patch.h"
#include "support/stand_in_wizard.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"
#include "tools/appwiz/resource.h"

using namespace jex;
using namespace jex::test;

namespace {

// This program's calls that start a wizard or wait, made on the watched thread, named in order
// while watched, with the waits' timeouts. The thread's clock (GetTickCount, GetTickCount64)
// moves on by each wait's whole timeout however soon the wait returns, and never by a wait's
// lateness, so a loop that waits until a deadline makes the same waits on a busy machine as on
// an idle one.
std::vector<std::string> startsAndWaits;
std::vector<DWORD> waitTimeouts;
DWORD watchedThread = 0;
LONGLONG clockShift = 0;

// The system's own functions, which the replacements call on whichever thread calls them.
template <typename Function>
Function* SystemFunction(const char* dll, const char* name) {
    // Through void (*)(), which converts to any function type without a warning.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(dll), name)));
}
const auto systemShellExecuteW = SystemFunction<decltype(ShellExecuteW)>("shell32.dll", "ShellExecuteW");
const auto systemSleep = SystemFunction<decltype(Sleep)>("kernel32.dll", "Sleep");
const auto systemSleepEx = SystemFunction<decltype(SleepEx)>("kernel32.dll", "SleepEx");
const auto systemWaitForSingleObject =
    SystemFunction<decltype(WaitForSingleObject)>("kernel32.dll", "WaitForSingleObject");
const auto systemWaitForSingleObjectEx =
    SystemFunction<decltype(WaitForSingleObjectEx)>("kernel32.dll", "WaitForSingleObjectEx");
const auto systemWaitForMultipleObjects =
    SystemFunction<decltype(WaitForMultipleObjects)>("kernel32.dll", "WaitForMultipleObjects");
const auto systemMsgWaitForMultipleObjects =
    SystemFunction<decltype(MsgWaitForMultipleObjects)>("user32.dll", "MsgWaitForMultipleObjects");
const auto systemMsgWaitForMultipleObjectsEx =
    SystemFunction<decltype(MsgWaitForMultipleObjectsEx)>("user32.dll", "MsgWaitForMultipleObjectsEx");
const auto systemGetTickCount64 = SystemFunction<decltype(GetTickCount64)>("kernel32.dll", "GetTickCount64");

// A watched wait really waits at most this long; the clock still moves by its whole timeout,
// so a wait without end shows as one instead of hanging the test.
constexpr DWORD LongestRealWait = 1000;
// Far past any bound the module keeps: a loop of waits that never gives up is stopped here.
constexpr ULONGLONG RunawayWaits = 2 * (WizardStartTimeout + WizardFillTimeout);

std::string WaitsInAll();

// The watched waits' timeouts added up, those without end left out.
ULONGLONG WaitedInAll() {
    ULONGLONG total = 0;
    for (DWORD each : waitTimeouts) total += each == INFINITE ? 0 : each;
    return total;
}

template <typename Wait>
DWORD Watched(const char* name, DWORD timeout, Wait wait) {
    if (GetCurrentThreadId() != watchedThread) return wait(timeout);
    startsAndWaits.push_back(std::string(name) + " " + (timeout == INFINITE ? "INFINITE" : std::to_string(timeout)));
    waitTimeouts.push_back(timeout);
    const ULONGLONG before = systemGetTickCount64();
    const DWORD result = wait(std::min(timeout, LongestRealWait));
    clockShift += static_cast<LONGLONG>(timeout) - static_cast<LONGLONG>(systemGetTickCount64() - before);
    const ULONGLONG total = WaitedInAll();
    if (total > RunawayWaits) {
        std::fprintf(stderr, "the watched thread is still waiting after %llu ms of waits: %s\n", total,
                     WaitsInAll().c_str());
        std::fflush(stderr);
        // A stand-in left running would hold this program's output open.
        CloseWizards();
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return result;
}

HINSTANCE WINAPI RecordShellExecuteW(HWND a, LPCWSTR b, LPCWSTR c, LPCWSTR d, LPCWSTR e, INT f) {
    if (GetCurrentThreadId() == watchedThread) startsAndWaits.push_back("ShellExecuteW " + Utf8(c ? c : L""));
    return systemShellExecuteW(a, b, c, d, e, f);
}
void WINAPI RecordSleep(DWORD a) {
    Watched("Sleep", a, [](DWORD t) {
        systemSleep(t);
        return DWORD{0};
    });
}
DWORD WINAPI RecordSleepEx(DWORD a, BOOL b) {
    return Watched("SleepEx", a, [b](DWORD t) { return systemSleepEx(t, b); });
}
DWORD WINAPI RecordWaitForSingleObject(HANDLE a, DWORD b) {
    return Watched("WaitForSingleObject", b, [=](DWORD t) { return systemWaitForSingleObject(a, t); });
}
DWORD WINAPI RecordWaitForSingleObjectEx(HANDLE a, DWORD b, BOOL c) {
    return Watched("WaitForSingleObjectEx", b, [=](DWORD t) { return systemWaitForSingleObjectEx(a, t, c); });
}
DWORD WINAPI RecordWaitForMultipleObjects(DWORD a, const HANDLE* b, BOOL c, DWORD d) {
    return Watched("WaitForMultipleObjects", d, [=](DWORD t) { return systemWaitForMultipleObjects(a, b, c, t); });
}
DWORD WINAPI RecordMsgWaitForMultipleObjects(DWORD a, const HANDLE* b, BOOL c, DWORD d, DWORD e) {
    return Watched("MsgWaitForMultipleObjects", d,
                   [=](DWORD t) { return systemMsgWaitForMultipleObjects(a, b, c, t, e); });
}
DWORD WINAPI RecordMsgWaitForMultipleObjectsEx(DWORD a, const HANDLE* b, DWORD c, DWORD d, DWORD e) {
    return Watched("MsgWaitForMultipleObjectsEx", c,
                   [=](DWORD t) { return systemMsgWaitForMultipleObjectsEx(a, b, t, d, e); });
}
ULONGLONG WINAPI ShiftedTickCount64() {
    const ULONGLONG now = systemGetTickCount64();
    return GetCurrentThreadId() == watchedThread ? now + clockShift : now;
}
DWORD WINAPI ShiftedTickCount() { return static_cast<DWORD>(ShiftedTickCount64()); }

// The calls in order, a run of the same call as one entry with its count.
std::string WaitsInAll() {
    std::string text;
    for (size_t i = 0; i < startsAndWaits.size();) {
        size_t next = i + 1;
        while (next < startsAndWaits.size() && startsAndWaits[next] == startsAndWaits[i]) ++next;
        const size_t times = next - i;
        text += (text.empty() ? "" : ", ") + startsAndWaits[i];
        if (times > 1) text += " (" + std::to_string(times) + " times)";
        i = next;
    }
    return text.empty() ? "none" : text;
}

// The calls made on this thread while it lives go to startsAndWaits. The imports this program
// lacks are calls that its code, the module's included, never makes.
class TStartsAndWaitsWatch {
public:
    TStartsAndWaitsWatch()
        : shellExecute_(Patch("shell32.dll", "ShellExecuteW", &RecordShellExecuteW)),
          sleep_(Patch("kernel32.dll", "Sleep", &RecordSleep)),
          sleepEx_(Patch("kernel32.dll", "SleepEx", &RecordSleepEx)),
          singleWait_(Patch("kernel32.dll", "WaitForSingleObject", &RecordWaitForSingleObject)),
          singleWaitEx_(Patch("kernel32.dll", "WaitForSingleObjectEx", &RecordWaitForSingleObjectEx)),
          multipleWait_(Patch("kernel32.dll", "WaitForMultipleObjects", &RecordWaitForMultipleObjects)),
          messageWait_(Patch("user32.dll", "MsgWaitForMultipleObjects", &RecordMsgWaitForMultipleObjects)),
          messageWaitEx_(Patch("user32.dll", "MsgWaitForMultipleObjectsEx", &RecordMsgWaitForMultipleObjectsEx)),
          tick_(Patch("kernel32.dll", "GetTickCount", &ShiftedTickCount)),
          tick64_(Patch("kernel32.dll", "GetTickCount64", &ShiftedTickCount64)) {
        startsAndWaits.clear();
        waitTimeouts.clear();
        clockShift = 0;
        watchedThread = GetCurrentThreadId();
    }
    ~TStartsAndWaitsWatch() { watchedThread = 0; }
    TStartsAndWaitsWatch(const TStartsAndWaitsWatch&) = delete;
    TStartsAndWaitsWatch& operator=(const TStartsAndWaitsWatch&) = delete;
    // The calls the wizard's start and its waits are made with today.
    bool watching() const noexcept {
        return shellExecute_.patched() && sleep_.patched() && messageWait_.patched() && tick64_.patched();
    }

private:
    template <typename Function>
    static TImportPatch Patch(const char* dll, const char* name, Function* replacement) {
        return TImportPatch(GetModuleHandleW(nullptr), dll, name, reinterpret_cast<void*>(replacement));
    }

    TImportPatch shellExecute_;
    TImportPatch sleep_;
    TImportPatch sleepEx_;
    TImportPatch singleWait_;
    TImportPatch singleWaitEx_;
    TImportPatch multipleWait_;
    TImportPatch messageWait_;
    TImportPatch messageWaitEx_;
    TImportPatch tick_;
    TImportPatch tick64_;
};

class ShortcutWizardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        CloseWizards();
        SetEnvironmentVariableA("JEX_WIZARD_MODE", nullptr);
    }
    void TearDown() override { CloseWizards(); }

    TTempFolder temp_;
};

struct TLocationCase {
    const char* Name;
    const char* FolderName;
    bool Quoted;
};

void PrintTo(const TLocationCase& c, std::ostream* out) { *out << c.Name; }

class WizardRoundTrip : public ShortcutWizardTest, public testing::WithParamInterface<TLocationCase> {};

TEST_P(WizardRoundTrip, AddFillsTheLocationAndTheNamedShortcutBecomesABookmark) {
    const std::string bookmarks = temp_ / "Bookmarks\\";
    TScopedBookmarksFolder scoped(bookmarks);
    const std::string target = temp_.MakeFolder(GetParam().FolderName);
    EXPECT_TRUE(AddBookmark(Widen(target)));
    EXPECT_TRUE(FolderExists(Widen(bookmarks)));

    HWND wizard = FindWizard();
    ASSERT_NE(wizard, nullptr);
    HWND nameBox = GetDlgItem(wizard, IDC_NAME);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(nameBox) != FALSE; }, WizardWait)) << "Enter did not move it on";
    const std::string expected = GetParam().Quoted ? '"' + target + '"' : target;
    EXPECT_EQ(Text(GetDlgItem(wizard, IDC_RECEIVED)), expected);
    EXPECT_EQ(Text(nameBox), GetParam().FolderName);

    PostMessageA(nameBox, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(nameBox, WM_KEYUP, VK_RETURN, 0);
    const std::string shortcut = bookmarks + GetParam().FolderName + ".lnk";
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(wizard) && PathExists(shortcut); }, WizardWait));
    EXPECT_EQ(ResolveShortcut(Widen(shortcut)), Widen(target));

    const TBookmarkList list = RefreshBookmarkList();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                            [&](const TBookmark& bookmark) { return bookmark.Name == Widen(GetParam().FolderName); }));
}

INSTANTIATE_TEST_SUITE_P(Locations, WizardRoundTrip,
                         testing::Values(TLocationCase{"NoSpace", "Data", false},
                                         TLocationCase{"Space", "My Files", true},
                                         TLocationCase{"SeveralSpaces", "My Old  Files x", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TTimeoutCase {
    const char* Name;
    const char* Mode;  // how the stand-in misbehaves
    bool WizardShown;
};

void PrintTo(const TTimeoutCase& c, std::ostream* out) { *out << c.Name; }

class WizardTimeout : public ShortcutWizardTest, public testing::WithParamInterface<TTimeoutCase> {};

TEST_P(WizardTimeout, AddReturnsWithinItsBoundWithoutFilling) {
    // The parent of the bookmarks folder is missing: only the last level would be created.
    const std::string bookmarks = temp_ / "Missing\\Bookmarks\\";
    TScopedBookmarksFolder scoped(bookmarks);
    const std::wstring data = Widen(temp_.MakeFolder("Data"));
    SetEnvironmentVariableA("JEX_WIZARD_MODE", GetParam().Mode);

    bool filled = true;
    {
        const TStartsAndWaitsWatch watch;
        ASSERT_TRUE(watch.watching())
            << "this program's imports of ShellExecuteW, Sleep, MsgWaitForMultipleObjects, GetTickCount64";
        filled = AddBookmark(data);
    }

    // Each wait ends, and together they stay within the two timeouts, the last wait of each
    // running past its deadline by at most one poll.
    const std::string waits = WaitsInAll();
    EXPECT_EQ(std::count(waitTimeouts.begin(), waitTimeouts.end(), INFINITE), 0) << "waits: " << waits;
    EXPECT_LE(WaitedInAll(), WizardStartTimeout + WizardFillTimeout + 2 * WizardPollInterval) << "waits: " << waits;
    EXPECT_FALSE(filled);
    EXPECT_FALSE(PathExists(temp_ / "Missing"));
    // Add may give up before the stand-in has shown its window: its waits return at a message.
    if (GetParam().WizardShown) WaitFor([] { return FindWizard() != nullptr; }, WizardWait);
    HWND wizard = FindWizard();
    EXPECT_EQ(wizard != nullptr, GetParam().WizardShown) << "waits: " << waits;
    if (wizard) {
        EXPECT_EQ(Text(GetDlgItem(wizard, IDC_LOCATION)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Wizards, WizardTimeout,
                         testing::Values(TTimeoutCase{"NeverStarted", "absent", false},
                                         TTimeoutCase{"NeverForeground", "background", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShortcutWizardTest, UnusableBookmarksFolderStartsNoWizard) {
    for (const char* folder : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        TScopedBookmarksFolder scoped(folder);
        {
            const TStartsAndWaitsWatch watch;
            ASSERT_TRUE(watch.watching()) << "this program's imports of ShellExecuteW, Sleep, MsgWaitForMultipleObjects";
            EXPECT_FALSE(AddBookmark(L"C:\\Data"));
        }
        EXPECT_EQ(startsAndWaits, std::vector<std::string>{}) << "calls that start or wait for a wizard, folder: " << folder;
        EXPECT_FALSE(WaitFor([] { return FindWizard() != nullptr; }, 1000)) << folder;
    }
}

TEST(FillShortcutWizard, FillsOnlyTheFirstEditWhetherVisibleOrNot) {
    HWND host = CreateWindowExA(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    HWND button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, host, nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, "Edit", "old", WS_CHILD, 0, 30, 200, 20, host, nullptr, nullptr, nullptr);
    HWND second = CreateWindowExA(0, "Edit", "second", WS_CHILD | WS_VISIBLE, 0, 60, 200, 20, host, nullptr, nullptr,
                                  nullptr);
    SetWindowPos(hidden, button, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(second, hidden, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TWizardFill fill = {WizardLocationText(L"C:\\My Files")};

    EnumChildWindows(host, FillShortcutWizard, reinterpret_cast<LPARAM>(&fill));
    EXPECT_TRUE(fill.Done);
    EXPECT_EQ(Text(hidden), "\"C:\\My Files\"");
    EXPECT_EQ(Text(second), "second");
    EXPECT_EQ(Text(button), "");
    MSG msg;
    std::vector<UINT> posted;
    while (PeekMessageA(&msg, hidden, 0, 0, PM_REMOVE)) posted.push_back(msg.message);
    EXPECT_EQ(posted, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    DestroyWindow(host);
}

}  // namespace
