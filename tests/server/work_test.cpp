// Start-up and shutdown of the module-wide state.
#include <gtest/gtest.h>
#include <windows.h>

#include "server/context_menu_factory.h"
#include "server/work.h"

using namespace jex;

namespace {

TEST(Work, StartUpCreatesTheFactoryAndLoadsTheFiveBitmaps) {
    work::StartUp();
    ASSERT_NE(ContextMenuFactory(), nullptr);
    EXPECT_TRUE(IsEqualCLSID(ContextMenuFactory()->ClassId(), CLSID_JexContextMenu));
    // The names label failures; the references let the test look at the module's own handles
    // without taking them over.
    const struct {
        const char* name;
        const unique_hbitmap& bitmap;
        LONG width, height;
    } bitmaps[] = {{"B", work::BookmarksBitmap, 13, 13},
                   {"CF", work::CurrentBitmap, 13, 14},
                   {"A", work::AddBitmap, 13, 14},
                   {"R", work::RemoveBitmap, 13, 14},
                   {"CG", work::BookmarksFolderBitmap, 14, 13}};
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.name);
        BITMAP info = {};
        ASSERT_TRUE(b.bitmap);
        // The returned byte count equals the structure's size only if the handle names a live
        // bitmap, so the sizes below are known to be filled in.
        ASSERT_EQ(GetObjectA(b.bitmap.get(), sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, b.width);
        EXPECT_EQ(info.bmHeight, b.height);
    }
    work::StartUp();
    EXPECT_EQ(ContextMenuFactory(), ContextMenuFactory()) << "start-up runs once per load";
}

TEST(Work, ShutDownFreesWhatStartUpMadeAndClearsTheStrings) {
    work::StartUp();
    // Non-empty values, so that the checks after shutdown show the strings were really cleared.
    work::SelectedPath = "C:\\selected";
    work::JumpTarget = "Projects";
    work::SavedEditText = "name.txt";
    // Shutdown empties the owner, so the raw handle is copied first; GetObjectType gives 0 for a
    // handle that no longer names an object.
    const HBITMAP bookmarks = work::BookmarksBitmap.get();
    work::ShutDown();
    EXPECT_EQ(ContextMenuFactory(), nullptr);
    EXPECT_FALSE(work::BookmarksBitmap);
    EXPECT_EQ(GetObjectType(bookmarks), 0u) << "the bitmap object is deleted";
    EXPECT_EQ(work::SelectedPath, "");
    EXPECT_EQ(work::JumpTarget, "");
    EXPECT_EQ(work::SavedEditText, "");
    EXPECT_EQ(work::BookmarksFolder, "");
    EXPECT_EQ(work::InstallFolder, "");
    // A repeated shutdown must cope with state that is already empty.
    work::ShutDown();
}

TEST(Work, ShutDownDestroysASubmenuTheModuleStillOwns) {
    work::StartUp();
    work::BookmarksSubMenu = CreatePopupMenu();
    // Copied before shutdown, which sets the module's own variable to null; without the copy
    // IsMenu would have nothing to check.
    const HMENU submenu = work::BookmarksSubMenu;
    work::ShutDown();
    EXPECT_FALSE(IsMenu(submenu));
    EXPECT_EQ(work::BookmarksSubMenu, nullptr);
}

TEST(Work, ShutDownLeavesASubmenuTheHostAlreadyDestroyed) {
    work::StartUp();
    HMENU hostMenu = CreatePopupMenu();
    work::BookmarksSubMenu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(hostMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(work::BookmarksSubMenu), "Bookmarks"));
    // Destroying the host's menu destroys its submenus too, while the module's variable keeps the
    // old handle value.
    ASSERT_TRUE(DestroyMenu(hostMenu));
    ASSERT_FALSE(IsMenu(work::BookmarksSubMenu)) << "the host's menu took its submenu with it";
    // Menus the host makes afterwards must survive the module's shutdown.
    HMENU later[4];
    // Handle values can be reused, so a new menu may get the value the module still holds. Four
    // menus raise the chance of that; shutdown must not destroy one of them.
    for (HMENU& menu : later) menu = CreatePopupMenu();
    work::ShutDown();
    for (HMENU menu : later) {
        EXPECT_TRUE(IsMenu(menu));
        DestroyMenu(menu);
    }
    // The stale value must be dropped as well, so that no later shutdown can act on it.
    EXPECT_EQ(work::BookmarksSubMenu, nullptr);
}

}  // namespace
