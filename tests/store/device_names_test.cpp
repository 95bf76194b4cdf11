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

// Device-named shortcuts in folder, written through their literal paths: a shell link to target
// for a ".lnk" name, an internet shortcut for any other; their paths, empty when one could not
// be written.
std::vector<std::wstring> DeviceNamedFiles(const std::wstring& folder, const std::wstring& target,
                                           const std::vector<std::wstring>& names) {
    std::vector<std::wstring> files;
    for (const std::wstring& name : names) {
        const std::wstring file = folder + name;
        const bool link = name.size() > 4 && name.compare(name.size() - 4, 4, L".lnk") == 0;
        const bool written =
            link ? MakeShellLink(target, Verbatim(file)) : WriteInternetShortcut(Verbatim(file), "https://example.com/");
        EXPECT_TRUE(written) << Utf8(name) << " was not written";
        if (!written) return {};
        files.push_back(file);
    }
    return files;
}

// The menu of a child process over the store: built within a minute, even on a busy machine,
// when nothing blocks; the files all kept.
TChildMenu MenuKeepingFiles(const TModuleStore& store, const std::vector<std::wstring>& files) {
    TChildMenu child = RunMenuInChild(store.installFolder(), store.Target(L"elsewhere"), {}, 60000);
    EXPECT_TRUE(child.Process.Started);
    EXPECT_TRUE(child.Process.Finished) << "the menu build did not end within a minute:\n" << child.Process.Output;
    EXPECT_TRUE(child.Completed) << child.Process.Output;
    for (const std::wstring& file : files) EXPECT_TRUE(PathExists(Verbatim(file))) << Utf8(file) << " was deleted";
    return child;
}

TEST(DeviceNames, MenuIsBuiltAndDeviceNamedFilesAreKept) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"target");
    const std::vector<std::wstring> files =
        DeviceNamedFiles(store.bookmarksFolder(), target,
                         {L"aux.lnk", L"com1.lnk", L"Aux. notes.lnk", L"NUL.lnk", L"con.lnk", L"aux.url", L"com1.backup.url", L"prn.url"});
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(store.Link(L"Plain", target).empty());

    const TChildMenu child = MenuKeepingFiles(store, files);
    EXPECT_TRUE(child.Queried) << child.Process.Output;
    EXPECT_NE(std::find(child.Bookmarks.begin(), child.Bookmarks.end(), L"Plain"), child.Bookmarks.end())
        << "Plain is not listed:\n" << child.Process.Output;
}

// The same inside a group: its files too are opened through their literal paths.
TEST(DeviceNames, InsideAGroupTheMenuIsBuiltAndTheFilesAreKept) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"target");
    const std::wstring group = store.bookmarksFolder() + L"Devices\\";
    ASSERT_TRUE(CreateDirectoryW(group.c_str(), nullptr));
    const std::vector<std::wstring> files =
        DeviceNamedFiles(group, target, {L"aux.lnk", L"com1.lnk", L"Aux. notes.lnk", L"aux.url", L"prn.url"});
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(store.Link(L"Plain", target).empty());

    const TChildMenu child = MenuKeepingFiles(store, files);
    EXPECT_EQ(child.Bookmarks, (std::vector<std::wstring>{L"Devices", L"Plain"})) << child.Process.Output;
}

}  // namespace
}  // namespace jex::test
