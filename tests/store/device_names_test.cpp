// Bookmark files named like devices. Opened by its plain path, "aux.lnk" is the AUX device (a
// serial port under Wine) and a read from it never returns; the menu must still be built and
// the files kept. The menu is built in a child process, so a hang fails this test at its
// deadline instead of holding the suite.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/child_menu.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

TEST(DeviceNames, MenuIsBuiltAndDeviceNamedFilesAreKept) {
    ModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"target");
    const std::wstring links[] = {L"aux.lnk", L"com1.lnk", L"Aux. notes.lnk", L"NUL.lnk", L"con.lnk"};
    const std::wstring urls[] = {L"aux.url", L"com1.backup.url", L"prn.url"};
    std::vector<std::wstring> files;
    for (const std::wstring& name : links) {
        files.push_back(store.bookmarksFolder() + name);
        ASSERT_TRUE(MakeShellLink(target, Verbatim(files.back()))) << Utf8(name);
    }
    for (const std::wstring& name : urls) {
        files.push_back(store.bookmarksFolder() + name);
        ASSERT_TRUE(WriteInternetShortcut(Verbatim(files.back()), "https://example.com/")) << Utf8(name);
    }
    ASSERT_FALSE(store.Link(L"Plain", target).empty());

    // Seconds when nothing blocks, even on a busy machine.
    const ChildMenu child = RunMenuInChild(store.installFolder(), store.Target(L"elsewhere"), {}, 60000);
    ASSERT_TRUE(child.process.started);
    ASSERT_TRUE(child.process.finished) << "the menu build did not end within a minute:\n" << child.process.output;
    EXPECT_TRUE(child.completed) << child.process.output;
    EXPECT_TRUE(child.queried) << child.process.output;
    EXPECT_NE(std::find(child.bookmarks.begin(), child.bookmarks.end(), L"Plain"), child.bookmarks.end());
    for (const std::wstring& file : files) EXPECT_TRUE(PathExists(Verbatim(file))) << Utf8(file) << " was deleted";
}

// The same inside a group: its files too are opened through their literal paths.
TEST(DeviceNames, InsideAGroupTheMenuIsBuiltAndTheFilesAreKept) {
    ModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"target");
    const std::wstring group = store.bookmarksFolder() + L"Devices\\";
    ASSERT_TRUE(CreateDirectoryW(group.c_str(), nullptr));
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"aux.lnk", L"com1.lnk", L"Aux. notes.lnk"}) {
        files.push_back(group + name);
        ASSERT_TRUE(MakeShellLink(target, Verbatim(files.back()))) << Utf8(name);
    }
    for (const wchar_t* name : {L"aux.url", L"prn.url"}) {
        files.push_back(group + name);
        ASSERT_TRUE(WriteInternetShortcut(Verbatim(files.back()), "https://example.com/")) << Utf8(name);
    }
    ASSERT_FALSE(store.Link(L"Plain", target).empty());

    const ChildMenu child = RunMenuInChild(store.installFolder(), store.Target(L"elsewhere"), {}, 60000);
    ASSERT_TRUE(child.process.started);
    ASSERT_TRUE(child.process.finished) << "the menu build did not end within a minute:\n" << child.process.output;
    EXPECT_TRUE(child.completed) << child.process.output;
    EXPECT_EQ(child.bookmarks, (std::vector<std::wstring>{L"Devices", L"Plain"})) << child.process.output;
    for (const std::wstring& file : files) EXPECT_TRUE(PathExists(Verbatim(file))) << Utf8(file) << " was deleted";
}

}  // namespace
}  // namespace jex::test
