// The folder sections in Windows 11's own menu: the same entries as the classic menu's, each
// after a separator, the title shown but not enabled, a folder moving the site's browser.
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <memory>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "server/explorer_command_factory.h"
#include "support/bookmark_files.h"
#include "support/driven_command.h"
#include "support/sections_scene.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"
#include "tools/host/command_site.h"
#include "tools/host/shell_browser.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

// The state starts as hidden, so a GetState that succeeds without writing it reads as "state 2"
// and not as enabled, which is 0. FALSE tells the command that it may not be slow; an answer put
// off as a failure reads as "GetState failed".
std::string StateText(IExplorerCommand* command, IShellItemArray* items) {
    EXPCMDSTATE state = ECS_HIDDEN;
    if (FAILED(command->GetState(items, FALSE, &state))) return "GetState failed";
    return state == ECS_ENABLED ? "enabled" : state == ECS_DISABLED ? "disabled" : "state " + std::to_string(state);
}

TEST(CommandFolderSections, FollowTheBookmarksAsInTheClassicMenu) {
    const TSectionsScene scene;
    ASSERT_EQ(scene.Problem(), "");
    const TTempFolder& files = scene.Files;
    const std::wstring work = Widen(files.MakeFolder("work"));
    const std::wstring alpha = Widen(files.MakeFolder("alpha"));
    ASSERT_TRUE(MakeShellLink(work, Widen(files / "Bookmarks\\Work.lnk")));
    const std::wstring acme = Widen(files.MakeFolder("acme"));
    ASSERT_FALSE(files.MakeFolder("Bookmarks\\Clients").empty());
    ASSERT_TRUE(MakeShellLink(acme, Widen(files / "Bookmarks\\Clients\\Acme.lnk")));
    // Both folders are played, yet only alpha appears below: work is what the view shows. It still
    // counts as the bookmarked current folder, so its line is marked and the action is Remove.
    ASSERT_TRUE(scene.Play({alpha, work}));

    const com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(nullptr, {});
    const com_ptr<IExplorerCommand> root = CreateCommand(ExplorerCommandFactory());
    ASSERT_TRUE(root);
    ASSERT_EQ(SetCommandSite(root.get(), host::TCommandSite::Create(work, browser).get()), S_OK);
    com_ptr<IShellItemArray> items;
    ASSERT_EQ(host::ItemArrayForPaths({work}, items), S_OK);

    // After the groups' bookmarks and the action item; the view's own folder is left out.
    EXPECT_EQ(SubCommandLines(root.get(), items.get()),
              TLines({"Clients \u203A Acme", "Work (CF)", "----", "Remove (R)", "----", "Open folders", "alpha"}));
    // Two bookmarks, a separator and Remove take positions 0 to 3; the section's own separator is
    // 4, its title 5 and its first folder 6.
    const com_ptr<IExplorerCommand> title = SubCommand(root.get(), 5);
    const com_ptr<IExplorerCommand> folder = SubCommand(root.get(), 6);
    ASSERT_TRUE(title && folder);
    EXPECT_EQ(StateText(title.get(), items.get()), "disabled");
    EXPECT_EQ(StateText(folder.get(), items.get()), "enabled");
    LPWSTR tip = nullptr;
    // The entry is titled with the folder's name alone, so the tip is where its whole path shows.
    EXPECT_EQ(folder->GetToolTip(items.get(), &tip), S_OK);
    EXPECT_EQ(Utf8(tip ? tip : L""), Utf8(alpha));
    CoTaskMemFree(tip);

    EXPECT_EQ(folder->Invoke(items.get(), nullptr), S_OK);
    // The section's folder goes through the site's browser just as a folder bookmark does: one
    // call, with the path itself.
    ASSERT_EQ(browser->calls().size(), 1u) << "BrowseObject calls";
    EXPECT_EQ(Utf8(browser->calls()[0].Folder), Utf8(alpha));
}

}  // namespace
}  // namespace jex::test
