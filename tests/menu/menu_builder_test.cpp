/*
 * Drives the building of the Bookmarks menu against real menus, shortcut files and windows. The
 * menu tests put shortcuts into a bookmarks folder, set the selection, give Build a host menu and
 * an identifier range, then compare the host, the submenu and the module's shared state. That
 * state outlives a build, which is why several tests seed it beforehand or build twice. One test
 * opens the menu on screen to measure its items, and the last two ask the bookmark store directly
 * whether a list calls for an inline menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_builder.h"
#include "menu_fixture.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "support/top_level_window.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

class MenuBuilding : public TMenuFixture {};

// Folder background, no bookmarks, and a dead shortcut that a refresh would delete.
struct TFlagsCase {
    UINT Flags;
    bool Built;
};

TEST_F(MenuBuilding, FlagsDecideWhetherTheMenuIsBuilt) {
    // CMF_DEFAULTONLY, CMF_VERBSONLY and CMF_NOVERBS each stop the build, unless CMF_EXPLORE is
    // set too. 0x00010000 stops it even then, while 0x00020000 lets it through. CMF_NORMAL has no
    // bits set.
    const TFlagsCase cases[] = {
        {CMF_NORMAL, true},
        {CMF_DEFAULTONLY, false},
        {CMF_VERBSONLY, false},
        {CMF_NOVERBS, false},
        {CMF_EXPLORE, true},
        {CMF_EXPLORE | CMF_DEFAULTONLY, true},
        {CMF_EXPLORE | CMF_NOVERBS | CMF_VERBSONLY, true},
        {CMF_CANRENAME, true},
        {CMF_EXTENDEDVERBS, true},
        {0x00010000, false},
        {CMF_EXPLORE | 0x00010000, false},
        {0x00020000, true},
    };
    Select(skBackground, "work");
    for (const TFlagsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "uFlags 0x" << std::hex << c.Flags);
        // A dead shortcut shows whether the list was refreshed.
        const std::string gone = Target("gone");
        // Made anew in each round, because a round that builds the menu deletes it.
        ASSERT_TRUE(MakeShellLink(gone, LinkPath("Dead")));
        RemoveDirectoryA(gone.c_str());
        host_.reset(CreatePopupMenu());
        // The state is seeded as if an earlier menu had left it: a submenu no host holds, which
        // the module has to destroy itself, and the action Remove, which differs from the Add this
        // selection gives, so that a change can be seen.
        const HMENU previous = CreatePopupMenu();
        State().BookmarksSubMenu = previous;
        State().SubMenuAttached = false;
        State().MenuAction = maRemove;

        const HRESULT hr = Build(1, FirstId, LastId, c.Flags);

        if (c.Built) {
            EXPECT_EQ(hr, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
            EXPECT_EQ(Host(), TLines({"Bookmarks > [B] default"}));
            EXPECT_EQ(Sub(), TLines({"Add current folder #0 [A] default"}));
            EXPECT_EQ(State().MenuAction, maAdd);
            EXPECT_FALSE(IsMenu(previous)) << "the previous submenu is destroyed";
            EXPECT_FALSE(PathExists(LinkPath("Dead"))) << "the list is refreshed";
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(GetMenuItemCount(host_.get()), 0);
            EXPECT_EQ(State().BookmarksSubMenu, previous);
            EXPECT_TRUE(IsMenu(previous));
            DestroyMenu(previous);
            EXPECT_EQ(State().MenuAction, maRemove);
            EXPECT_TRUE(PathExists(LinkPath("Dead"))) << "nothing is refreshed on an early exit";
        }
        // In the built case the submenu belongs to the host menu, in the other it is destroyed by
        // now; no handle is left in the state for what runs next.
        State().BookmarksSubMenu = nullptr;
    }
}

TEST_F(MenuBuilding, FailedInitialisationAddsNothingAndRefreshesNothing) {
    const std::string gone = Target("gone");
    ASSERT_TRUE(MakeShellLink(gone, LinkPath("Dead")));
    RemoveDirectoryA(gone.c_str());
    // No selection kind stands for an initialisation that failed. MenuAction is preset to Add to
    // show that Build leaves it alone, and the dead shortcut stays because the list is not
    // refreshed.
    State().SelectionKind = skNone;
    State().MenuAction = maAdd;
    EXPECT_EQ(Build(), S_OK);
    EXPECT_EQ(Host(), TLines({"&Open default", "&Explore", "P&roperties"}));
    EXPECT_EQ(State().BookmarksSubMenu, nullptr);
    EXPECT_EQ(State().MenuAction, maAdd);
    EXPECT_TRUE(PathExists(LinkPath("Dead")));
}

struct TBookmarkSpec {
    const char* Name;
    const char* Target;  // a target key of the fixture, or "url:ADDRESS" for an internet shortcut
};

struct TLayoutCase {
    const char* Name;
    TSelectionKind Kind;
    const char* Selected;
    std::vector<TBookmarkSpec> Bookmarks;
    // The position the host asks for; one past the end puts the popup last.
    UINT IndexMenu;
    UINT Result;
    TLines Host;
    TLines Sub;
};

// On the desktop and on a folder's background the popup stands second and takes the default mark,
// even in the desktop row that asks for position 2; for a selected folder or file the asked
// position holds and &Open stays the default. Result counts offsets: with four bookmarks at 0 to
// 3, the separator at 4 and Remove at 5 it is 6. The desktop and a folder without a path get no
// action and so no separator.
const TLayoutCase layoutCases[] = {
    {"desktop, no bookmarks", skDesktop, "desktop", {}, 0, 0,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {}},
    {"desktop, three bookmarks, one of them the desktop itself", skDesktop, "desktop",
     {{"Work", "work"}, {"Desktop", "desktop"}, {"Archive", "archive"}}, 2, 3,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Archive #0", "Desktop #1", "Work #2"}},
    {"drive root background, no bookmarks", skBackground, "root", {}, 0, 1,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Add current drive #0 [A] default"}},
    {"folder background, no bookmarks", skBackground, "work", {}, 0, 1,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Add current folder #0 [A] default"}},
    {"selected folder that two of four bookmarks point to", skFolder, "music",
     {{"Work", "work"}, {"R&D", "music"}, {"Music", "music"}, {"Archive", "archive"}}, 2, 6,
     {"&Open default", "&Explore", "Bookmarks > [B]", "P&roperties"},
     {"Archive #0", "Music #1 [CF]", "R&&D #2 [CF]", "Work #3", "- #4", "Remove #5 [R] default"}},
    {"selected file that no bookmark points to", skFile, "file:report.txt",
     {{"Archive", "archive"}, {"news", "url:http://example.com/"}}, 0, 4,
     {"Bookmarks > [B]", "&Open default", "&Explore", "P&roperties"},
     {"Archive #0", "news #1", "- #2", "Add selected file #3 [A] default"}},
    {"selected folder, popup asked for past the end", skFolder, "archive", {}, 9, 1,
     {"&Open default", "&Explore", "P&roperties", "Bookmarks > [B]"},
     {"Add selected folder #0 [A] default"}},
    {"a bookmark of the bookmarks folder gets the pin", skBackground, "work",
     {{"Pins", "bookmarks"}, {"Work", "work"}}, 0, 4,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Pins #0 [CG]", "Work #1 [CF]", "- #2", "Remove #3 [R] default"}},
    {"on the bookmarks folder itself the current arrow wins", skBackground, "bookmarks",
     {{"Pins", "bookmarks"}}, 0, 3,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Pins #0 [CF]", "- #1", "Remove #2 [R] default"}},
    {"a folder without a file-system path: the bookmarks only", skBackground, "none",
     {{"Docs", "docs"}, {"news", "url:http://example.com/"}}, 0, 2,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {"Docs #0", "news #1"}},
    {"a folder without a file-system path, no bookmarks", skBackground, "none", {}, 0, 0,
     {"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"},
     {}},
};

TEST_F(MenuBuilding, LayoutsAgainstARealHostMenu) {
    for (const TLayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.Name);
        // scoped is destroyed before folder, so the former bookmarks folder is back in place
        // before this one is deleted.
        TTempFolder folder;
        const TScopedBookmarksFolder scoped(folder.path());
        bookmarks_ = folder.path();
        for (const TBookmarkSpec& b : c.Bookmarks) {
            const std::string target = b.Target;
            if (target.rfind("url:", 0) == 0) {
                AddUrl(b.Name, target.substr(4));
            } else {
                AddLink(b.Name, target);
            }
        }
        Select(c.Kind, c.Selected);
        host_.reset(CreatePopupMenu());
        AppendMenuA(host_.get(), MF_STRING, 1, "&Open");
        AppendMenuA(host_.get(), MF_STRING, 2, "&Explore");
        AppendMenuA(host_.get(), MF_STRING, 3, "P&roperties");
        SetMenuDefaultItem(host_.get(), 0, TRUE);

        EXPECT_EQ(Build(c.IndexMenu), MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.Result));
        EXPECT_EQ(Host(), c.Host);
        EXPECT_EQ(Sub(), c.Sub);
        // The action, when there is one, is the submenu's last line, so its first word tells which
        // action the shared state must hold.
        const bool offersRemove = !c.Sub.empty() && c.Sub.back().rfind("Remove", 0) == 0;
        const bool offersAdd = !c.Sub.empty() && c.Sub.back().rfind("Add", 0) == 0;
        EXPECT_EQ(int{State().MenuAction}, int{offersRemove ? maRemove : offersAdd ? maAdd : maNone}) << "0 none, 1 Add, 2 Remove";
    }
}

// Windows paths do not differ by case: a bookmark of "...\WORK" marks the folder "...\work".
TEST_F(MenuBuilding, TheCurrentFolderMarkIgnoresLetterCase) {
    // Called before the bookmark is made, so that the folder exists in lower case and WORK is only
    // another spelling of it.
    Target("work");
    AddLink("Upper", "WORK");
    AddLink("Other", "archive");
    ASSERT_EQ(ReadShortcut(Widen(LinkPath("Upper"))).Target, Widen(Target("WORK"))) << "the shortcut keeps its spelling";
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
    const TLines sub = Sub();
    ASSERT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub[0], "Other #0");
    EXPECT_EQ(sub[1], "Upper #1 [CF]");
}

TEST_F(MenuBuilding, PopupHoldsTheModulesSubmenu) {
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    // Position 1 is where the popup lands, right below &Open. The state must hold the very handle
    // the host shows, not that of a copy.
    EXPECT_EQ(GetSubMenu(host_.get(), 1), State().BookmarksSubMenu);
    EXPECT_TRUE(IsMenu(State().BookmarksSubMenu));
}

TEST_F(MenuBuilding, InlineColumnInABosaSdmDialog) {
    const TTopLevelWindow dialog("bosa_sdm_XL9");
    ASSERT_EQ(GetActiveWindow(), dialog.get());
    const char* names[] = {"F1", "F2", "F3", "F4", "F5", "F6"};
    for (const char* name : names) AddLink(name, std::string("folder") + name);
    Select(skBackground, "work");

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 8));
    EXPECT_EQ(Host(), TLines({"&Open", "&Explore", "P&roperties", "| F1 #0", "F2 #1", "F3 #2", "F4 #3", "F5 #4", "F6 #5",
                             "- #6", "Add current folder #7 [A] default"}));
    EXPECT_TRUE(IsMenu(State().BookmarksSubMenu)) << "the unattached popup is kept for the next build";
    EXPECT_EQ(GetMenuItemCount(State().BookmarksSubMenu), 0);

    // The unattached popup is the module's to destroy.
    const HMENU unattached = State().BookmarksSubMenu;
    host_.reset(CreatePopupMenu());
    // Replacing the host menu does not destroy this popup, since it was not attached to it; the
    // second build must do so, or each inline build would leave a menu behind.
    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 8));
    EXPECT_FALSE(IsMenu(unattached));
}

// The items of a menu as the system lays it out while it is open: each item's rectangle on
// the screen, read when the open menu first waits for input, after which it is closed.
struct TOpenMenuLayout {
    HMENU Menu = nullptr;
    std::vector<RECT> Items;
    // For a menu that closed before it waited: what the owner was sent while it was open, and
    // what TrackPopupMenu gave.
    std::string Sent;
    std::string Tracked;
};

std::string MessageName(UINT message) {
    switch (message) {
        case WM_CANCELMODE: return "WM_CANCELMODE";
        case WM_ACTIVATE: return "WM_ACTIVATE";
        case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
        case WM_KILLFOCUS: return "WM_KILLFOCUS";
        case WM_CAPTURECHANGED: return "WM_CAPTURECHANGED";
        case WM_MENUSELECT: return "WM_MENUSELECT";
        case WM_UNINITMENUPOPUP: return "WM_UNINITMENUPOPUP";
        case WM_EXITMENULOOP: return "WM_EXITMENULOOP";
        case WM_COMMAND: return "WM_COMMAND";
        case WM_ENTERMENULOOP: return "WM_ENTERMENULOOP";
        case WM_INITMENU: return "WM_INITMENU";
        case WM_INITMENUPOPUP: return "WM_INITMENUPOPUP";
        case WM_SETCURSOR: return "WM_SETCURSOR";
        default: {
            char text[32];
            wsprintfA(text, "message 0x%04X", message);
            return text;
        }
    }
}

// A window procedure gets no pointer of the caller's, so the measurement goes through these two
// globals. openLayout is set only while LayoutOfOpenMenu runs; ownerProcedure keeps the procedure
// that was replaced.
TOpenMenuLayout* openLayout = nullptr;
WNDPROC ownerProcedure = nullptr;

// WM_ENTERIDLE with MSGF_MENU reaches the owner when the open menu has run out of messages, and by
// then it is laid out. The rectangles are taken once, while Items is still empty; messages that
// arrive earlier are logged for the failure report. Apart from a WM_CANCELMODE in that phase,
// messages go on to the replaced procedure.
LRESULT CALLBACK MeasuringOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && openLayout && openLayout->Items.empty()) {
        const int count = GetMenuItemCount(openLayout->Menu);
        for (int position = 0; position < count; ++position) {
            RECT rect = {};
            // With a null window GetMenuItemRect works on the popup itself, in screen coordinates.
            // A failed read is stored as -1, which keeps one entry per item, so positions still
            // match the lines of Host().
            if (!GetMenuItemRect(nullptr, openLayout->Menu, position, &rect)) rect = {-1, -1, -1, -1};
            openLayout->Items.push_back(rect);
        }
        EndMenu();
    } else if (openLayout && openLayout->Items.empty()) {
        std::string& sent = openLayout->Sent;
        sent.append(sent.empty() ? "" : ", ").append(MessageName(message)).append(" ").append(std::to_string(wParam));
        // Another process on the same display that shows a window takes the X input focus;
        // Wine then sends this to the window that is still the foreground one, and the default
        // procedure would close the menu before it is measured.
        if (message == WM_CANCELMODE) return 0;
    }
    return CallWindowProcA(ownerProcedure, window, message, wParam, lParam);
}

TOpenMenuLayout LayoutOfOpenMenu(HWND owner, HMENU menu) {
    TOpenMenuLayout layout{menu, {}, {}, {}};
    openLayout = &layout;
    ownerProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MeasuringOwner)));
    // Blocks in the system's own menu loop until MeasuringOwner ends the menu or it closes for
    // another reason. The error is read at once, before another call can change it.
    const BOOL tracked = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, 40, 40, 0, owner, nullptr);
    const DWORD error = GetLastError();
    // The old procedure is back before layout goes out of scope, so no later message can reach it
    // through the global pointer.
    SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ownerProcedure));
    openLayout = nullptr;
    layout.Tracked = tracked ? "TRUE" : "FALSE, error " + std::to_string(error);
    return layout;
}

// Many bookmarks in the host's menu: each column ends where its next item would have passed
// the bottom of the work area, so every item can be seen and chosen.
TEST_F(MenuBuilding, InlineColumnsEachFitTheWorkArea) {
    const TTopLevelWindow dialog("bosa_sdm_XL9");
    ASSERT_EQ(GetActiveWindow(), dialog.get());
    constexpr UINT Bookmarks = 150;
    // Starting at 1000 gives each name four digits, so that B1000 to B1149 sort in the order of
    // their numbers. All point at one folder.
    for (UINT i = 0; i < Bookmarks; ++i) AddLink("B" + std::to_string(1000 + i), "archive");
    Select(skBackground, "work");
    // 150 bookmarks, the separator and the action need offsets 0 to 151, so idCmdLast is exactly
    // FirstId + 151 and Result 152.
    ASSERT_EQ(Build(1, FirstId, FirstId + Bookmarks + 1), MAKE_HRESULT(SEVERITY_SUCCESS, 0, Bookmarks + 2));
    const TLines host = Host();
    const TOpenMenuLayout layout = LayoutOfOpenMenu(dialog.get(), host_.get());
    const std::vector<RECT>& items = layout.Items;
    ASSERT_EQ(items.size(), host.size()) << "the menu was open; TrackPopupMenu returned " << layout.Tracked
                                         << "; the owner was sent " << layout.Sent;

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(dialog.get(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    struct TColumn {
        size_t First;
        LONG Top;
        LONG Bottom;
    };
    std::vector<TColumn> columns;
    // The host's three items stand in a column of their own.
    for (size_t i = 3; i < items.size(); ++i) {
        const RECT& item = items[i];
        EXPECT_TRUE(item.top >= work.top && item.bottom <= work.bottom)
            << host[i] << " spans " << item.top << ".." << item.bottom << "; the work area " << work.top << ".." << work.bottom;
        // Items of one column share their left edge; a different one starts the next column, and
        // there the menu line must carry the column mark "| ".
        if (columns.empty() || item.left != items[columns.back().First].left) {
            columns.push_back({i, item.top, item.bottom});
            EXPECT_EQ(host[i].rfind("| ", 0), 0u) << host[i] << " opens a column";
        }
        columns.back().Bottom = item.bottom;
    }
    EXPECT_GE(columns.size(), 3u);
    for (size_t c = 0; c + 1 < columns.size(); ++c) {
        const RECT& next = items[columns[c + 1].First];
        const LONG used = columns[c].Bottom - columns[c].Top;
        // A column must not end early either. Counting two item heights instead of one allows a
        // slack of one item: with items of 20 pixels and a work area of 1000, a column has to fill
        // more than 960. The last column may end anywhere and is not checked.
        EXPECT_GT(used + 2 * (next.bottom - next.top), work.bottom - work.top)
            << "the column from " << host[columns[c].First] << " ends at " << used << " of " << work.bottom - work.top
            << " pixels, before " << host[columns[c + 1].First] << " of " << next.bottom - next.top;
    }
}

TEST_F(MenuBuilding, InlineColumnMarksTheCurrentFolder) {
    const TTopLevelWindow dialog("bosa_sdm_Mso96");
    ASSERT_EQ(GetActiveWindow(), dialog.get());
    const char* names[] = {"F1", "F2", "F3", "F4", "F5", "F6"};
    for (const char* name : names) AddLink(name, std::string("folder") + name);
    Select(skBackground, "folderF6");
    // The host menu starts empty here, and the first bookmark opens a column all the same. The
    // dialog's class name shares only its beginning with the one used above.
    host_.reset(CreatePopupMenu());

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 8));
    EXPECT_EQ(Host(), TLines({"| F1 #0", "F2 #1", "F3 #2", "F4 #3", "F5 #4", "F6 #5 [CF]", "- #6", "Remove #7 [R] default"}));
}

TEST_F(MenuBuilding, StaleSubmenuIsNotDestroyedAgain) {
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    const HMENU first = State().BookmarksSubMenu;
    // The host destroys its menu and the attached submenu with it.
    host_.reset(CreatePopupMenu());
    // The state still holds the dead handle. Windows can give the handle value of a destroyed menu
    // to a new one, so a build that destroyed it again could hit a menu of the host.
    ASSERT_FALSE(IsMenu(first));
    // Menus made meanwhile by the host must survive the next build.
    const unique_hmenu others[] = {unique_hmenu(CreatePopupMenu()), unique_hmenu(CreatePopupMenu())};

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    EXPECT_NE(State().BookmarksSubMenu, first);
    EXPECT_EQ(Sub(), TLines({"Add current folder #0 [A] default"}));
    for (const unique_hmenu& other : others) EXPECT_TRUE(IsMenu(other.get()));
}

struct TRangeCase {
    UINT Bookmarks;
    UINT IdCmdFirst;
    UINT IdCmdLast;
    UINT Result;
    TLines Sub;
};

TEST_F(MenuBuilding, IdentifiersNeverPassIdCmdLast) {
    // The range includes idCmdLast. With 103 the separator would fit as 3 but the action would
    // not, so neither is added and Result is 3. An idCmdLast below idCmdFirst gives no items. In
    // the last row idCmdFirst + 2 would wrap around to 0, and only two bookmarks may come out.
    const TRangeCase cases[] = {
        {3, 100, 104, 5, {"A0 #0", "A1 #1", "A2 #2", "- #3", "Add current folder #4 [A] default"}},
        {3, 100, 103, 3, {"A0 #0", "A1 #1", "A2 #2"}},
        {3, 100, 101, 2, {"A0 #0", "A1 #1"}},
        {3, 100, 100, 1, {"A0 #0"}},
        {3, 100, 99, 0, {}},
        {0, 100, 100, 1, {"Add current folder #0 [A] default"}},
        {0, 100, 99, 0, {}},
        {3, 0xFFFFFFFE, 0xFFFFFFFF, 2, {"A0 #0", "A1 #1"}},
    };
    Select(skBackground, "work");
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Bookmarks << " bookmarks, range " << c.IdCmdFirst << ".." << c.IdCmdLast);
        TTempFolder folder;
        const TScopedBookmarksFolder scoped(folder.path());
        bookmarks_ = folder.path();
        const char* names[] = {"A0", "A1", "A2"};
        for (UINT i = 0; i < c.Bookmarks; ++i) AddLink(names[i], "target" + std::to_string(i));
        host_.reset(CreatePopupMenu());

        EXPECT_EQ(Build(0, c.IdCmdFirst, c.IdCmdLast), MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.Result));
        EXPECT_EQ(DescribeMenu(State().BookmarksSubMenu, c.IdCmdFirst), c.Sub);
        // Whatever was left out, the identifiers that were given still mean what they say.
        for (UINT i = 0; i < c.Bookmarks && i < c.Result; ++i)
            EXPECT_EQ(HelpText(i), Target("target" + std::to_string(i)));
    }
}

// The list of a real bookmarks folder, read as the store reads it for a menu.
class BookmarkStore : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

    void Link(const std::wstring& name, const std::wstring& target) {
        EXPECT_TRUE(MakeShellLink(target, bookmarks_ + name + L".lnk")) << Narrow(name);
    }
    std::wstring Url(const std::wstring& name) {
        const std::wstring path = bookmarks_ + name + L".url";
        EXPECT_TRUE(WriteFileBytes(path, "[InternetShortcut]\r\nURL=http://a/\r\n\r\n")) << Narrow(name);
        return path;
    }

    // The order of these members matters: temp_ makes the two folders, and scoped_ takes
    // bookmarks_ as its argument, so each must be declared before those that use it.
    TTempFolder temp_;
    const std::wstring bookmarks_ = Widen(temp_.MakeFolder("Bookmarks") + "\\");
    const std::wstring folder_ = Widen(temp_.MakeFolder("Projects"));
    TScopedBookmarksFolder scoped_{Narrow(bookmarks_)};
};

TEST_F(BookmarkStore, InlineMenuNeedsAnSdmDialogAndSixNames) {
    // The class name has to begin with bosa_sdm in just these lower-case letters; what follows is
    // free, even nothing. Five names are too few, six are enough.
    const struct {
        const char* ClassName;
        int Names;
        bool InlineMenu;
    } cases[] = {
        {"bosa_sdm_Microsoft Word 9.0", 5, false},
        {"bosa_sdm_Microsoft Word 9.0", 6, true},
        {"bosa_sdm", 7, true},
        {"BOSA_SDM_Microsoft Word 9.0", 6, false},
        {"Bosa_sdm_XL9", 6, false},
        {"bosa_sd", 6, false},
        {"xbosa_sdm", 6, false},
        {"#32770", 6, false},
    };
    for (const auto& c : cases) {
        TTopLevelWindow window(c.ClassName);
        ASSERT_TRUE(window.Activate()) << c.ClassName;
        // Confirms that the window carries the spelling of the table, without which the rows that
        // differ only in case would prove nothing.
        ASSERT_EQ(window.ClassName(), c.ClassName);
        for (int i = 0; i < c.Names; ++i) Url(L"Site " + std::to_wstring(i));
        const TBookmarkList list = RefreshBookmarkList();
        EXPECT_EQ(list.size(), size_t(c.Names));
        EXPECT_EQ(InlineMenuFor(list), c.InlineMenu) << c.ClassName << " with " << c.Names;
        for (int i = 0; i < c.Names; ++i) DeleteFileW((bookmarks_ + L"Site " + std::to_wstring(i) + L".url").c_str());
    }
}

TEST_F(BookmarkStore, InlineMenuCountsNamesAndNeedsAnActiveWindow) {
    std::vector<std::wstring> addressOnly;
    for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
        // Each round makes three files but two names: One.lnk and One.url share the name One,
        // while One more.url has its own. Nine files give six names; with the three " more" files
        // deleted, six files are left with three names.
        Link(name, folder_);
        Url(name);
        addressOnly.push_back(Url(std::wstring(name) + L" more"));
    }
    const TBookmarkList six = RefreshBookmarkList();
    EXPECT_EQ(six.size(), 6u);
    EXPECT_FALSE(InlineMenuFor(six)) << "no active window";
    TTopLevelWindow window("bosa_sdm_Mso96");
    ASSERT_TRUE(window.Activate());
    // The same list as before; only the active window has changed the answer.
    EXPECT_TRUE(InlineMenuFor(six));
    for (const std::wstring& path : addressOnly) ASSERT_TRUE(DeleteFileW(path.c_str()));
    const TBookmarkList three = RefreshBookmarkList();
    EXPECT_EQ(three.size(), 3u);
    EXPECT_FALSE(InlineMenuFor(three)) << "six files, three names";
}

}  // namespace
}  // namespace jex::test
