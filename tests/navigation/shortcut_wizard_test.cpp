// Adding through the Create Shortcut wizard, with the stand-in wizard of tools/appwiz that the
// prefix runs in place of Wine's appwiz.cpl.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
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

// This program's calls that start a wizard or wait for one, named in order while watched.
std::vector<std::string> startsAndWaits;
const ImportPatch* shellExecutePatch = nullptr;
const ImportPatch* sleepPatch = nullptr;
const ImportPatch* messageWaitPatch = nullptr;

HINSTANCE WINAPI RecordShellExecuteW(HWND a, LPCWSTR b, LPCWSTR c, LPCWSTR d, LPCWSTR e, INT f) {
    startsAndWaits.push_back("ShellExecuteW " + Utf8(c ? c : L""));
    return shellExecutePatch->original<decltype(ShellExecuteW)>()(a, b, c, d, e, f);
}
void WINAPI RecordSleep(DWORD a) {
    startsAndWaits.push_back("Sleep " + std::to_string(a));
    sleepPatch->original<decltype(Sleep)>()(a);
}
DWORD WINAPI RecordMsgWaitForMultipleObjects(DWORD a, const HANDLE* b, BOOL c, DWORD d, DWORD e) {
    startsAndWaits.push_back("MsgWaitForMultipleObjects " + std::to_string(d));
    return messageWaitPatch->original<decltype(MsgWaitForMultipleObjects)>()(a, b, c, d, e);
}

// The calls made while it lives go to startsAndWaits.
class StartsAndWaitsWatch {
public:
    StartsAndWaitsWatch()
        : shellExecute_(GetModuleHandleW(nullptr), "shell32.dll", "ShellExecuteW",
                        reinterpret_cast<void*>(&RecordShellExecuteW)),
          sleep_(GetModuleHandleW(nullptr), "kernel32.dll", "Sleep", reinterpret_cast<void*>(&RecordSleep)),
          messageWait_(GetModuleHandleW(nullptr), "user32.dll", "MsgWaitForMultipleObjects",
                       reinterpret_cast<void*>(&RecordMsgWaitForMultipleObjects)) {
        startsAndWaits.clear();
        shellExecutePatch = &shellExecute_;
        sleepPatch = &sleep_;
        messageWaitPatch = &messageWait_;
    }
    ~StartsAndWaitsWatch() {
        shellExecutePatch = sleepPatch = messageWaitPatch = nullptr;
    }
    StartsAndWaitsWatch(const StartsAndWaitsWatch&) = delete;
    StartsAndWaitsWatch& operator=(const StartsAndWaitsWatch&) = delete;
    bool watching() const noexcept { return shellExecute_.patched() && sleep_.patched() && messageWait_.patched(); }

private:
    ImportPatch shellExecute_;
    ImportPatch sleep_;
    ImportPatch messageWait_;
};

class ShortcutWizardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        CloseWizards();
        SetEnvironmentVariableA("JEX_WIZARD_MODE", nullptr);
    }
    void TearDown() override { CloseWizards(); }

    TempFolder temp_;
};

struct LocationCase {
    const char* name;
    const char* folderName;
    bool quoted;
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

class WizardRoundTrip : public ShortcutWizardTest, public testing::WithParamInterface<LocationCase> {};

TEST_P(WizardRoundTrip, AddFillsTheLocationAndTheNamedShortcutBecomesABookmark) {
    const std::string bookmarks = temp_ / "Bookmarks\\";
    ScopedBookmarksFolder scoped(bookmarks);
    const std::string target = temp_.MakeFolder(GetParam().folderName);
    EXPECT_TRUE(AddBookmark(Widen(target)));
    EXPECT_TRUE(FolderExists(Widen(bookmarks)));

    HWND wizard = FindWizard();
    ASSERT_NE(wizard, nullptr);
    HWND nameBox = GetDlgItem(wizard, IDC_NAME);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(nameBox) != FALSE; }, WizardWait)) << "Enter did not move it on";
    const std::string expected = GetParam().quoted ? '"' + target + '"' : target;
    EXPECT_EQ(Text(GetDlgItem(wizard, IDC_RECEIVED)), expected);
    EXPECT_EQ(Text(nameBox), GetParam().folderName);

    PostMessageA(nameBox, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(nameBox, WM_KEYUP, VK_RETURN, 0);
    const std::string shortcut = bookmarks + GetParam().folderName + ".lnk";
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(wizard) && PathExists(shortcut); }, WizardWait));
    EXPECT_EQ(ResolveShortcut(Widen(shortcut)), Widen(target));

    const TBookmarkList list = RefreshBookmarkList();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                            [&](const TBookmark& bookmark) { return bookmark.Name == Widen(GetParam().folderName); }));
}

INSTANTIATE_TEST_SUITE_P(Locations, WizardRoundTrip,
                         testing::Values(LocationCase{"NoSpace", "Data", false},
                                         LocationCase{"Space", "My Files", true},
                                         LocationCase{"SeveralSpaces", "My Old  Files x", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimeoutCase {
    const char* name;
    const char* mode;  // how the stand-in misbehaves
    bool wizardShown;
};

void PrintTo(const TimeoutCase& c, std::ostream* out) { *out << c.name; }

class WizardTimeout : public ShortcutWizardTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(WizardTimeout, AddReturnsWithinItsBoundWithoutFilling) {
    // The parent of the bookmarks folder is missing: only the last level would be created.
    const std::string bookmarks = temp_ / "Missing\\Bookmarks\\";
    ScopedBookmarksFolder scoped(bookmarks);
    const std::wstring data = Widen(temp_.MakeFolder("Data"));
    SetEnvironmentVariableA("JEX_WIZARD_MODE", GetParam().mode);

    const ULONGLONG start = GetTickCount64();
    const bool filled = AddBookmark(data);
    const ULONGLONG elapsed = GetTickCount64() - start;

    EXPECT_LT(elapsed, 2 * (WizardStartTimeout + WizardFillTimeout));
    EXPECT_FALSE(filled);
    EXPECT_FALSE(PathExists(temp_ / "Missing"));
    HWND wizard = FindWizard();
    EXPECT_EQ(wizard != nullptr, GetParam().wizardShown);
    if (wizard) {
        EXPECT_EQ(Text(GetDlgItem(wizard, IDC_LOCATION)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Wizards, WizardTimeout,
                         testing::Values(TimeoutCase{"NeverStarted", "absent", false},
                                         TimeoutCase{"NeverForeground", "background", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortcutWizardTest, UnusableBookmarksFolderStartsNoWizard) {
    for (const char* folder : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        ScopedBookmarksFolder scoped(folder);
        {
            const StartsAndWaitsWatch watch;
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
