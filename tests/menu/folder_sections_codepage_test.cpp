// Folders of the sections whose names lie outside the ANSI code page: shown and told whole in
// UTF-16, and in the code page only when it holds them.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "server/context_menu_factory.h"
#include "sources/recent_folders.h"
#include "support/bookmark_files.h"
#include "support/driven_context_menu.h"
#include "support/menu_entries.h"
#include "support/sections_scene.h"
#include "support/shell_link_builder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

// A shortcut to a folder as Windows writes the Recent folder's: the item list, and the path in
// the code page and, whole, in UTF-16.
bool WindowsStyleLink(const std::wstring& folder, const std::wstring& linkPath) {
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(folder.c_str(), nullptr, &list, 0, nullptr))) return false;
    TShellLinkLayout layout;
    layout.FileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    layout.IdList.assign(reinterpret_cast<const char*>(list), ILGetSize(list));
    CoTaskMemFree(list);
    TLinkInfoSpec info;
    info.HeaderSize = 0x24;
    info.LocalBasePath = Narrow(folder);
    info.LocalBasePathUnicode.assign(folder.begin(), folder.end());
    layout.LinkInfo = info;
    return WriteFileBytes(linkPath, ShellLinkBytes(layout));
}

std::string AnsiOrNothing(const std::wstring& text) {
    std::string ansi;
    return ToAnsiExactly(text, ansi) ? ansi : std::string();
}

TEST(CodePageSections, FolderNamesOutsideTheCodePageAreShownAndToldWhole) {
    const TSectionsScene scene;
    ASSERT_EQ(scene.Problem(), "");
    const std::wstring base = Widen(scene.Files.path());
    const std::wstring work = base + L"work", greek = base + L"Ελληνικά", japanese = base + L"日本語", cafe = base + L"Café";
    for (const std::wstring& folder : {work, greek, japanese, cafe}) ASSERT_TRUE(MakeFolder(folder)) << Utf8(folder);
    const std::wstring recent = base + L"Recent\\";
    ASSERT_TRUE(MakeFolder(recent));
    ASSERT_TRUE(WindowsStyleLink(japanese, recent + L"日本語.lnk"));
    ASSERT_TRUE(WindowsStyleLink(greek, recent + L"Ελληνικά.lnk"));
    SetRecentFolderPath(recent);
    ASSERT_TRUE(scene.Play({cafe}));

    TDrivenContextMenu menu(ContextMenuFactory());
    ASSERT_EQ(menu.InitializeOnBackground(work), S_OK);
    const unique_hmenu host(CreatePopupMenu());
    ASSERT_TRUE(SUCCEEDED(menu.Query(host.get())));
    const std::vector<TShownEntry> entries = BookmarkMenuEntries(host.get(), TDrivenContextMenu::FirstCommandId);
    int convertible = 0;
    for (const std::wstring& folder : {greek, japanese, cafe}) {
        const std::wstring name = folder.substr(base.size());
        SCOPED_TRACE(Utf8(name));
        const int offset = OffsetOf(entries, name);
        if (offset < 0) {
            ADD_FAILURE() << "not listed once";
            continue;
        }
        EXPECT_EQ(Utf8(menu.HelpTextW(offset)), Utf8(folder));
        EXPECT_EQ(menu.HelpTextA(offset), AnsiOrNothing(folder));
        convertible += !AnsiOrNothing(folder).empty();
    }
    // Under every code page of the runs some paths convert and some do not.
    EXPECT_GT(convertible, 0);
    EXPECT_LT(convertible, 3);
    ForgetRecentFolders();
}

}  // namespace
}  // namespace jex::test
