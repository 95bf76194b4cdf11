// A bookmarks folder on a network drive, a UNC share or a removable medium that all answer:
// menus list its bookmarks once the worker that reads it has answered in time, the shell-link
// object asked there where only it reads a shortcut whole, and the host's thread never looks
// at the folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/disk_call_recorder.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

// Only a hang trips it.
constexpr DWORD ListWatchdogMs = 60000;

struct TFolderPlace {
    const char* Name;
    const wchar_t* Parent;
    UINT DriveType;  // 0: a share, whose type the module never asks
};

void PrintTo(const TFolderPlace& place, std::ostream* out) { *out << place.Name; }

const TFolderPlace Places[] = {
    {"NetworkDrive", L"N:\\", DRIVE_REMOTE},
    {"UncShare", L"\\\\jexserver\\share\\", 0},
    {"RemovableMedium", L"F:\\", DRIVE_REMOVABLE},
};

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(), static_cast<int>(prefix.size()),
                                TRUE) == CSTR_EQUAL;
}

class RemoteBookmarksFolder : public testing::TestWithParam<TFolderPlace> {};

TEST_P(RemoteBookmarksFolder, ListsItsBookmarksWithoutLookingAtItOnTheHostThread) {
    const TFolderPlace& place = GetParam();
    if (place.DriveType) {
        ASSERT_EQ(GetDriveTypeW(place.Parent), place.DriveType) << Utf8(place.Parent) << ": scripts/prefix-setup.d";
    }
    const TModuleStore store(L"Jex", place.Parent);
    ASSERT_TRUE(store.ready());
    const std::wstring linked = store.Target(L"Linked");
    // The system's shell-link object saves a name outside the ANSI code page in a form that
    // only the object itself reads back whole.
    const std::wstring greek = store.Target(L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac");
    ASSERT_FALSE(store.Link(L"Linked", linked).empty());
    ASSERT_FALSE(store.Link(L"Greek", greek).empty());
    const TDiskCallRecorder recorder(store.module());
    ASSERT_GT(recorder.hooked(), 0u) << recorder.problem();

    const std::wstring elsewhere = store.Target(L"elsewhere");
    std::unique_ptr<TBuiltMenu> menu;
    for (const ULONGLONG deadline = GetTickCount64() + ListWatchdogMs;;) {
        menu = store.MenuOnBackground(elsewhere);
        ASSERT_TRUE(SUCCEEDED(menu->Queried));
        if (!menu->Bookmarks.empty() || GetTickCount64() >= deadline) break;
        Sleep(20);
    }
    const std::vector<std::wstring> names = Texts(menu->Bookmarks);
    ASSERT_EQ(names, (std::vector<std::wstring>{L"Greek", L"Linked"}));
    EXPECT_EQ(Utf8(menu->Object.HelpTextW(0)), Utf8(greek)) << "the shell-link object's answer";
    EXPECT_EQ(Utf8(menu->Object.HelpTextW(1)), Utf8(linked));

    std::vector<TDiskCall> looks;
    const std::wstring folder = store.bookmarksFolder();
    for (const TDiskCall& call : recorder.Calls()) {
        std::wstring path = call.Path;
        if (StartsWithIgnoringCase(path, L"\\\\?\\UNC\\")) path = L"\\\\" + path.substr(8);
        else if (StartsWithIgnoringCase(path, L"\\\\?\\")) path.erase(0, 4);
        if (call.Thread == GetCurrentThreadId() && StartsWithIgnoringCase(path, folder)) looks.push_back(call);
    }
    EXPECT_TRUE(looks.empty()) << "the host's thread looked at the bookmarks folder:\n" << Describe(looks);
}

INSTANTIATE_TEST_SUITE_P(Places, RemoteBookmarksFolder, testing::ValuesIn(Places),
                         [](const testing::TestParamInfo<TFolderPlace>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace jex::test
