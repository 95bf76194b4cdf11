// The folder sections of the Bookmarks menu: the folders open in shell windows (played by the
// stand-in for the system's list), after the bookmarks and the action item, each item chosen
// as a folder bookmark is.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/unique_handle.h"
#include "sources/open_folders.h"
#include "sources/recent_folders.h"
#include "support/patient_open_folders.h"
#include "support/shell_windows_standin.h"
#include "support/top_level_window.h"
#include "tools/host/shell_browser.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

// Each test plays a list of open folders, picks a selection, builds the menu and compares its
// lines. Offsets count from idCmdFirst, and Build returns one more than the highest offset given
// out, so a menu that ends in "alpha #3" returns 4.
class FolderSections : public TMenuFixture {
protected:
    void SetUp() override {
        TMenuFixture::SetUp();
        ASSERT_EQ(standIn_.problem(), "");
        patient_ = std::make_unique<TPatientOpenFolders>(standIn_);
    }
    // patient_ goes while standIn_, on which it was built, still exists. The two switches live
    // outside the fixture and some tests change them, so their defaults come back here even when a
    // test stopped early at an assertion.
    void TearDown() override {
        patient_.reset();
        ForgetRecentFolders();
        shared::OpenFolders = shared::DefaultOpenFolders;
        shared::RecentFolders = shared::DefaultRecentFolders;
    }

    // A real Explorer window for each target key ("This PC": a folder without a path), played
    // in this order; the window the menu opens in is made and activated after them.
    void PlayOpenFolders(const std::vector<std::string>& keys) {
        std::vector<TStandInWindow> played;
        for (const std::string& key : keys) {
            // The windows stay in windows_ until the test ends, because the played list holds bare
            // handles. Repeated calls add windows and close none.
            windows_.push_back(std::make_unique<TTopLevelWindow>("CabinetWClass", key));
            played.push_back({windows_.back()->get(), key == "This PC" ? std::wstring(ThisPcFolder) : Widen(Target(key))});
        }
        // The list replaces the one played before: in the table test the second case plays alpha
        // and beta and no longer shows projects.
        ASSERT_TRUE(standIn_.Play(played));
        // A test that wants a dialog active must create or activate it after this call, which
        // takes the activation for menuWindow_.
        ASSERT_TRUE(menuWindow_.Activate());
    }

    TShellWindowsStandIn standIn_;
    std::unique_ptr<TPatientOpenFolders> patient_;
    std::vector<std::unique_ptr<TTopLevelWindow>> windows_;
    TTopLevelWindow menuWindow_{"CabinetWClass"};
};

struct TBookmarkSpec {
    const char* Name;
    const char* Target;
};

struct TSectionCase {
    const char* Name;
    TSelectionKind Kind;
    const char* Selected;
    std::vector<TBookmarkSpec> Bookmarks;
    std::vector<std::string> Open;
    UINT Result;
    TLines Sub;
};

// Separators and grayed titles use up an offset too. In the first case Archive and Music take 0
// and 1, the separator 2, the action 3, the second separator 4, the title 5 and projects 6, so
// Result is 7. An ampersand in a folder's name is doubled, R&&D, since a menu takes a single one
// as a mnemonic mark.
const TSectionCase sectionCases[] = {
    {"folder background: after the action item, without the menu's own folder", skBackground, "work",
     {{"Archive", "archive"}, {"Music", "music"}}, {"work", "projects"}, 7,
     {"Archive #0", "Music #1", "- #2", "Add current folder #3 [A] default", "- #4", "Open folders #5 grayed", "projects #6"}},
    {"no bookmarks", skBackground, "work", {}, {"alpha", "beta"}, 5,
     {"Add current folder #0 [A] default", "- #1", "Open folders #2 grayed", "alpha #3", "beta #4"}},
    {"desktop, no bookmarks: nothing above the section", skDesktop, "desktop", {}, {"alpha"}, 2,
     {"Open folders #0 grayed", "alpha #1"}},
    {"desktop, two bookmarks", skDesktop, "desktop", {{"Archive", "archive"}, {"Music", "music"}}, {"alpha"}, 5,
     {"Archive #0", "Music #1", "- #2", "Open folders #3 grayed", "alpha #4"}},
    {"a selected folder: neither it nor the folder it is in", skFolder, "work\\sub", {}, {"work", "work\\sub", "other"}, 4,
     {"Add selected folder #0 [A] default", "- #1", "Open folders #2 grayed", "other #3"}},
    {"a selected file: not the folder it is in", skFile, "file:report.txt", {}, {"other", "R&D"}, 5,
     {"Add selected file #0 [A] default", "- #1", "Open folders #2 grayed", "other #3", "R&&D #4"}},
    {"only a folder without a path and the menu's own: no section, no offset", skBackground, "work", {}, {"This PC", "work"}, 1,
     {"Add current folder #0 [A] default"}},
};

TEST_F(FolderSections, OpenFoldersFollowTheSpecifiedItemsAndTakeNoOffsetWhenNoneIsShown) {
    Target("work");
    for (const TSectionCase& c : sectionCases) {
        SCOPED_TRACE(c.Name);
        for (const TBookmarkSpec& bookmark : c.Bookmarks) AddLink(bookmark.Name, bookmark.Target);
        PlayOpenFolders(c.Open);
        Select(c.Kind, c.Selected);
        host_.reset(CreatePopupMenu());

        EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.Result));
        EXPECT_EQ(Sub(), c.Sub);

        // The cases share one bookmarks folder, so each takes its shortcuts out again; Archive
        // would otherwise turn up in the next case.
        for (const TBookmarkSpec& bookmark : c.Bookmarks) DeleteFileA(LinkPath(bookmark.Name).c_str());
    }
}

// The groups' bookmarks take the offsets after the action item; the sections come after them,
// at the menu's top level below the action item.
TEST_F(FolderSections, FollowTheGroupsBookmarks) {
    // Offsets follow the order of assignment, not of display. Archive takes 0, the separator 1 and
    // the action 2; only then come Acme 3 and Globex 4, though their group is shown at the top.
    // The section goes on with separator 5, title 6 and alpha 7.
    AddGroup("Clients");
    AddLink("Clients\\Acme", "acme");
    AddLink("Clients\\Globex", "globex");
    AddLink("Archive", "archive");
    PlayOpenFolders({"alpha", "work"});
    Select(skBackground, "work");

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 8));
    EXPECT_EQ(DescribeMenuTree(State().BookmarksSubMenu),
              TLines({"Clients > [CG]", "  Acme #3", "  Globex #4", "Archive #0", "- #1", "Add current folder #2 [A] default", "- #5",
                     "Open folders #6 grayed", "alpha #7"}));
}

// ListsCreated counts the lists that were asked for. An unchanged count shows that Build looks at
// the switch before it asks, instead of asking and dropping the answer.
TEST_F(FolderSections, OffTheSectionIsNotAsked) {
    PlayOpenFolders({"alpha"});
    Select(skBackground, "work");
    shared::OpenFolders = false;
    const LONG lists = standIn_.Use().ListsCreated;
    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    EXPECT_EQ(Sub(), TLines({"Add current folder #0 [A] default"}));
    EXPECT_EQ(standIn_.Use().ListsCreated, lists);
}

TEST_F(FolderSections, InTheHostsColumnAfterTheActionItem) {
    PlayOpenFolders({"alpha"});
    // Made after PlayOpenFolders, which would take the activation back. The class name starts with
    // bosa_sdm, and with the six bookmarks below the items go into the host's own menu instead of
    // a submenu.
    const TTopLevelWindow dialog("bosa_sdm_XL9");
    ASSERT_EQ(GetActiveWindow(), dialog.get());
    for (const char* name : {"F1", "F2", "F3", "F4", "F5", "F6"}) AddLink(name, std::string("folder") + name);
    Select(skBackground, "work");

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 11));
    EXPECT_EQ(Host(), TLines({"&Open", "&Explore", "P&roperties", "| F1 #0", "F2 #1", "F3 #2", "F4 #3", "F5 #4", "F6 #5", "- #6",
                             "Add current folder #7 [A] default", "- #8", "Open folders #9 grayed", "alpha #10"}));
}

TEST_F(FolderSections, WhatPassesTheLastIdentifierIsLeftOutWithItsTitle) {
    PlayOpenFolders({"alpha", "beta"});
    Select(skBackground, "work");
    const struct {
        // idCmdLast itself may still be used, so LastOffset 3 admits alpha #3 and drops beta. With
        // 2 there would be room for the separator and the title but for no folder, and the section
        // goes altogether.
        UINT LastOffset;
        TLines Sub;
    } cases[] = {
        {4, {"Add current folder #0 [A] default", "- #1", "Open folders #2 grayed", "alpha #3", "beta #4"}},
        {3, {"Add current folder #0 [A] default", "- #1", "Open folders #2 grayed", "alpha #3"}},
        {2, {"Add current folder #0 [A] default"}},
        {1, {"Add current folder #0 [A] default"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "idCmdLast = idCmdFirst + " << c.LastOffset);
        host_.reset(CreatePopupMenu());
        Build(1, FirstId, FirstId + c.LastOffset);
        EXPECT_EQ(Sub(), c.Sub);
    }
}

TEST_F(FolderSections, HelpTextsAreThePathsInBothForms) {
    PlayOpenFolders({"alpha"});
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
    const std::string alpha = Target("alpha");
    EXPECT_EQ(HelpText(3), alpha);
    wchar_t wide[MAX_PATH] = L"untouched";
    // The interface takes a char pointer for either form. With GCS_HELPTEXTW the length counts
    // wide characters, so it is MAX_PATH and not the size in bytes.
    ASSERT_EQ(menu_->GetCommandString(3, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), MAX_PATH), S_OK);
    EXPECT_EQ(Utf8(wide), Utf8(Widen(alpha)));
    EXPECT_EQ(HelpText(1), "") << "the separator";
    EXPECT_EQ(HelpText(2), "") << "the title";
}

// Choosing a folder of a section, in the Explorer window the menu was opened in, whose Location
// box shows where a typed path went.
class ChosenFolder : public FolderSections {
protected:
    void SetUp() override {
        FolderSections::SetUp();
        // The text "start" is a marker: while it is there nothing was typed, and once a path was
        // typed it is gone.
        location_ = CreateWindowExA(0, "Edit", "start", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24,
                                    menuWindow_.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
        PlayOpenFolders({"alpha"});
        Select(skBackground, "work");
        ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
    }
    std::string Location() const {
        char text[MAX_PATH + 1] = "";
        GetWindowTextA(location_, text, sizeof text);
        return text;
    }

    HWND location_ = nullptr;
};

TEST_F(ChosenFolder, GoesToTheSitesBrowserFirst) {
    // With a browser for the same window set as the menu's site, the jump is recorded in calls()
    // and the edit box stays as it was.
    com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(menuWindow_.get(), {});
    com_ptr<IObjectWithSite> withSite;
    ASSERT_EQ(menu_.query_to(IID_IObjectWithSite, withSite), S_OK);
    ASSERT_EQ(withSite->SetSite(static_cast<IShellBrowser*>(browser.get())), S_OK);

    EXPECT_EQ(Invoke(3), S_OK);

    ASSERT_EQ(browser->calls().size(), 1u);
    EXPECT_EQ(Utf8(browser->calls()[0].Folder), Utf8(Widen(Target("alpha"))));
    EXPECT_EQ(Location(), "start") << "nothing is typed";
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
}

TEST_F(ChosenFolder, IsTypedWithoutASiteAndTheTitleDoesNothing) {
    EXPECT_EQ(Invoke(2), S_OK) << "the title";
    EXPECT_EQ(Location(), "start");
    EXPECT_EQ(Invoke(3), S_OK);
    EXPECT_EQ(Location(), Target("alpha"));
}

TEST_F(ChosenFolder, GoneSinceTheMenuWasBuiltGoesNowhere) {
    // SetUp has built the menu already, so the item exists although its folder is now gone. Invoke
    // still returns S_OK; only the untouched box shows that the jump was given up.
    ASSERT_TRUE(RemoveDirectoryA(Target("alpha").c_str()));
    EXPECT_EQ(Invoke(3), S_OK);
    EXPECT_EQ(Location(), "start") << "a dialog would take the typed path for a file name";
}

// Both sections: the recent folders after the open ones, without those.
TEST_F(FolderSections, RecentFoldersFollowTheOpenOnesWithoutThem) {
    const std::string recent = Target("Recent") + "\\";
    SetRecentFolderPath(Widen(recent));
    // Newest first: letters, alpha, work.
    const struct {
        const char* Name;
        const char* Target;
        int MinutesAgo;
    } shortcuts[] = {{"work", "work", 30}, {"alpha", "alpha", 20}, {"notes.txt", "letters", 10}};
    for (const auto& shortcut : shortcuts) {
        const std::string link = recent + shortcut.Name + ".lnk";
        ASSERT_TRUE(MakeShellLink(Target(shortcut.Target), link));
        FILETIME written;
        GetSystemTimeAsFileTime(&written);
        // A FILETIME counts 100-nanosecond steps in two 32-bit halves, joined here for the
        // subtraction. Ten minutes are 10 * 60 * 10000000 = 6000000000 steps, more than 32 bits
        // hold, hence the cast before multiplying.
        ULARGE_INTEGER time{{written.dwLowDateTime, written.dwHighDateTime}};
        time.QuadPart -= ULONGLONG(shortcut.MinutesAgo) * 60 * 10000000;
        written = {time.LowPart, time.HighPart};
        const unique_file file(CreateFileA(link.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    PlayOpenFolders({"alpha"});
    Select(skBackground, "work");

    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 7));
    // alpha is listed once, as an open folder, and work not at all, being the menu's own. The
    // recent folder that is left shows its own name, letters, not that of its shortcut notes.txt.
    EXPECT_EQ(Sub(), TLines({"Add current folder #0 [A] default", "- #1", "Open folders #2 grayed", "alpha #3", "- #4",
                            "Recent folders #5 grayed", "letters #6"}));
    EXPECT_EQ(HelpText(6), Target("letters"));
    shared::RecentFolders = 0;
    host_.reset(CreatePopupMenu());
    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4)) << "the recent folders off";
}

// The text a file-name box held when the Enter key reached it.
LRESULT CALLBACK RecordTextAtEnter(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The text is read before the key goes on to the box. data carries the address of the caller's
    // string, which has to live until the subclass is removed.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        char text[MAX_PATH + 1] = "";
        GetWindowTextA(box, text, sizeof text);
        *reinterpret_cast<std::string*>(data) = text;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

TEST_F(FolderSections, InADialogTheFileNameIsTypedBackAfterTheJump) {
    PlayOpenFolders({"alpha"});
    const TTopLevelWindow dialog("JexSaveDialog");
    const HWND box = CreateWindowExA(0, "Edit", "report.txt", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24, dialog.get(),
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
    std::string atEnter;
    ASSERT_TRUE(SetWindowSubclass(box, RecordTextAtEnter, 1, reinterpret_cast<DWORD_PTR>(&atEnter)));
    ASSERT_TRUE(dialog.Activate());
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));

    EXPECT_EQ(Invoke(3), S_OK);

    // Both parts are needed: the box holds report.txt from the start, so its text alone would end
    // the wait before anything was typed.
    const auto restored = [&] {
        char text[MAX_PATH + 1] = "";
        GetWindowTextA(box, text, sizeof text);
        return !atEnter.empty() && std::string(text) == "report.txt";
    };
    // The restore timer runs 100 ms after the jump; the wait ends at once when it has.
    for (int i = 0; i < 500 && !restored(); ++i) {
        // A timer message arrives only while the queue is being served. Each pass empties the
        // queue and then sleeps at most 20 ms, so 500 passes bound the sleeping at about ten
        // seconds.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(atEnter, Target("alpha")) << "the path typed before Enter";
    EXPECT_TRUE(restored()) << "the file name is back in its box";
    RemoveWindowSubclass(box, RecordTextAtEnter, 1);
}

}  // namespace
}  // namespace jex::test
