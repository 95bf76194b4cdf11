// Groups: the bookmarks folder's subfolders as submenus, drawn into a real host menu through
// the module's context-menu object, with real shortcut files in real folders.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "support/top_level_window.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

struct TBookmarkSpec {
    const char* Path;    // "Group\\Name" below the bookmarks folder
    const char* Target;  // a target key of the fixture, or "url:ADDRESS" for an internet shortcut
};

// A file below the bookmarks folder that is no bookmark.
struct TJunk {
    const char* Path;
    const char* Bytes;  // nullptr: a folder
};

// Each test writes shortcut files under the bookmarks folder with Fill, builds the menu and
// compares the whole tree, where two spaces of indent stand for one level of submenu.
class Groups : public TMenuFixture {
protected:
    // Junk goes in before the bookmarks. The folder part of each path is made on the way: for
    // "Work\Clients\Acme" that is AddGroup("Work\Clients"), which has to cope with a folder that
    // an earlier entry made already. A failed assertion in here leaves Fill but not the test that
    // called it.
    void Fill(const std::vector<TBookmarkSpec>& bookmarks, const std::vector<TJunk>& junk = {}) {
        for (const TJunk& j : junk) {
            const std::string path = j.Path;
            const size_t slash = path.rfind('\\');
            if (slash != std::string::npos) AddGroup(path.substr(0, slash));
            if (j.Bytes) {
                ASSERT_TRUE(WriteFileBytes(bookmarks_ + path, j.Bytes)) << path;
            } else {
                AddGroup(path);
            }
        }
        for (const TBookmarkSpec& b : bookmarks) {
            const std::string path = b.Path;
            const size_t slash = path.rfind('\\');
            if (slash != std::string::npos) AddGroup(path.substr(0, slash));
            const std::string target = b.Target;
            // rfind with position 0 can match at the start only, which makes it a prefix test;
            // substr(4) then drops the four characters of "url:".
            if (target.rfind("url:", 0) == 0) {
                AddUrl(path, target.substr(4));
            } else {
                AddLink(path, target);
            }
        }
    }
    // A fresh bookmarks folder and host menu for the next case.
    void Reset() {
        // The last case's folder goes first: it puts back the folder it replaced.
        scoped_.reset();
        // With the scope ended, the old temporary folder can be replaced. bookmarks_ must follow
        // to the new path, since Fill writes its files there, and the host menu is renewed so that
        // no items of the last case remain.
        folder_ = std::make_unique<TTempFolder>();
        scoped_ = std::make_unique<TScopedBookmarksFolder>(folder_->path());
        bookmarks_ = folder_->path();
        host_.reset(CreatePopupMenu());
    }
    TLines Tree() { return DescribeMenuTree(State().BookmarksSubMenu); }

    // Declared before scoped_, so that the scope, which is destroyed first, ends while its folder
    // still exists.
    std::unique_ptr<TTempFolder> folder_;
    std::unique_ptr<TScopedBookmarksFolder> scoped_;
};

struct TTreeCase {
    const char* Name;
    TSelectionKind Kind;
    const char* Selected;
    std::vector<TBookmarkSpec> Bookmarks;
    std::vector<TJunk> Junk;
    UINT Result;
    TLines Tree;
};

// Offsets go to the top level's bookmarks, the separator and the action first, then to the groups'
// bookmarks in display order. In the first case alpha and Zeta take 0 and 1, the separator 2, the
// action 3, and Photos, Lab, Acme, beta and Docs 4 to 8: Result 9. The groups themselves have no
// offset. Sorting ignores case, as home stands before Work and beta before Docs.
const TTreeCase treeCases[] = {
    {"groups first, nested, each level sorted; the groups' bookmarks after the action", skBackground, "work",
     {{"Zeta", "zeta"},
      {"alpha", "url:http://example.com/"},
      {"Work\\Docs", "docs"},
      {"Work\\Clients\\Acme", "acme"},
      {"Work\\beta", "url:http://example.com/beta"},
      {"home\\Photos", "photos"},
      {"R&D\\Lab", "lab"}},
     {},
     9,
     {"home > [CG]", "  Photos #4", "R&&D > [CG]", "  Lab #5", "Work > [CG]", "  Clients > [CG]", "    Acme #6", "  beta #7",
      "  Docs #8", "alpha #0", "Zeta #1", "- #2", "Add current folder #3 [A] default"}},
    {"the groups that lead to the current folder's bookmark carry its mark", skFolder, "acme",
     {{"Zeta", "zeta"}, {"Work\\Docs", "docs"}, {"Work\\Clients\\Acme", "acme"}, {"home\\Photos", "photos"}},
     {},
     6,
     {"home > [CG]", "  Photos #3", "Work > [CF]", "  Clients > [CF]", "    Acme #4 [CF]", "  Docs #5", "Zeta #0", "- #1",
      "Remove #2 [R] default"}},
    {"desktop: no separator, no action; the groups' bookmarks after the top level's", skDesktop, "acme",
     {{"Zeta", "zeta"}, {"Work\\Acme", "acme"}, {"Work\\Docs", "docs"}},
     {},
     3,
     {"Work > [CG]", "  Acme #1", "  Docs #2", "Zeta #0"}},
    {"only groups at the top: the separator still stands before the action", skBackground, "work",
     {{"Work\\Docs", "docs"}, {"home\\Photos", "photos"}},
     {},
     4,
     {"home > [CG]", "  Photos #2", "Work > [CG]", "  Docs #3", "- #0", "Add current folder #1 [A] default"}},
    {"a group and a bookmark of the same name", skBackground, "work",
     {{"Work", "work"}, {"Work\\Docs", "docs"}, {"Work\\Work", "work"}},
     {},
     5,
     {"Work > [CF]", "  Docs #3", "  Work #4 [CF]", "Work #0 [CF]", "- #1", "Remove #2 [R] default"}},
    {"empty and junk-only folders change nothing", skBackground, "work",
     {{"A0", "archive"}},
     {{"Empty", nullptr},
      {"Junk\\notes.txt", "notes"},
      {"Junk\\broken.lnk", "not a shell link"},
      {"Nested\\Inner\\Deepest", nullptr},
      {"Old.lnk", nullptr},
      {"Old.url", nullptr}},
     3,
     {"A0 #0", "- #1", "Add current folder #2 [A] default"}},
};

TEST_F(Groups, TreesAgainstARealHostMenu) {
    for (const TTreeCase& c : treeCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Fill(c.Bookmarks, c.Junk);
        Select(c.Kind, c.Selected);

        EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.Result));
        EXPECT_EQ(Tree(), c.Tree);
    }
}

// A folder named like a shortcut is neither a bookmark nor a group, whatever it holds.
TEST_F(Groups, AFolderNamedLikeAShortcutStaysOut) {
    // Fill makes real folders called Old.lnk and Old.url, each with a shortcut inside. Neither the
    // folders nor their contents reach the menu, so Live is the only bookmark and the action has
    // offset 2.
    Fill({{"Old.lnk\\Inside", "archive"}, {"Old.url\\Inside", "archive"}, {"Live", "work"}});
    Select(skBackground, "elsewhere");
    EXPECT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    EXPECT_EQ(Tree(), TLines({"Live #0", "- #1", "Add current folder #2 [A] default"}));
}

TEST_F(Groups, HelpTextsAndCommandsOfGroupedBookmarks) {
    Fill({{"Top", "top"}, {"Work\\Docs", "docs"}, {"Work\\News", "url:http://example.com/news"},
          {"Work\\Clients\\Acme", "acme"}});
    Select(skBackground, "acme");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6));
    ASSERT_EQ(Tree(), TLines({"Work > [CF]", "  Clients > [CF]", "    Acme #3 [CF]", "  Docs #4", "  News #5", "Top #0", "- #1",
                             "Remove #2 [R] default"}));
    // Top has 0, the separator 1 and the action 2, then come the groups' Acme 3, Docs 4 and News
    // 5. Offset 6 is one past the last and must give an empty text.
    const struct {
        UINT_PTR Offset;
        std::string Text;
    } cases[] = {
        {0, Target("top")},
        {2, "Remove \"" + Target("acme") + "\" from your list."},
        {3, Target("acme")},
        {4, Target("docs")},
        {5, "http://example.com/news"},
        {6, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HelpText(c.Offset), c.Text) << "offset " << c.Offset;
    wchar_t wide[MAX_PATH] = L"untouched";
    ASSERT_EQ(menu_->GetCommandString(5, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(wide), L"http://example.com/news");

    // Remove deletes the grouped shortcut that points at the selection.
    EXPECT_EQ(Invoke(2), S_OK);
    EXPECT_FALSE(PathExists(LinkPath("Work\\Clients\\Acme")));
    EXPECT_TRUE(PathExists(LinkPath("Work\\Docs")));
    EXPECT_TRUE(PathExists(LinkPath("Top")));
}

// Two shortcuts to the selection: Remove deletes the first in display order, a group's.
TEST_F(Groups, RemoveDeletesTheFirstShortcutInDisplayOrder) {
    Fill({{"Acme", "acme"}, {"Work\\Acme", "acme"}, {"Work\\Clients\\Acme", "acme"}});
    Select(skFolder, "acme");
    // A group's subgroups are shown before its own bookmarks, and groups before the top level's,
    // so the deepest shortcut goes first. The first Result is 5: top-level Acme 0, separator 1,
    // action 2 and two shortcuts in groups. It falls by one with each removal, while the action
    // stays at 2 because grouped bookmarks are numbered after it.
    const struct {
        const char* Removed;
        UINT Result;
        UINT Action;
    } steps[] = {{"Work\\Clients\\Acme", 5, 2}, {"Work\\Acme", 4, 2}, {"Acme", 3, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Removed);
        // The menu is built anew for each step, since the last one still lists the shortcut that
        // was just deleted.
        host_.reset(CreatePopupMenu());
        ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, step.Result));
        ASSERT_EQ(HelpText(step.Action), "Remove \"" + Target("acme") + "\" from your list.");
        EXPECT_EQ(Invoke(step.Action), S_OK);
        EXPECT_FALSE(PathExists(LinkPath(step.Removed)));
    }
    host_.reset(CreatePopupMenu());
    // With the last shortcut gone the action turns from Remove to Add, and without bookmarks no
    // separator is put above it.
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    EXPECT_EQ(Tree(), TLines({"Add selected folder #0 [A] default"}));
}

// A grouped folder bookmark moves the window as a top-level one does.
TEST_F(Groups, AGroupedFolderBookmarkIsOpened) {
    const TTopLevelWindow window("CabinetWClass");
    // The path of the chosen folder ends up in this edit box; "start" is what it holds if nothing
    // was typed.
    const HWND location = CreateWindowExA(0, "Edit", "start", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24,
                                          window.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(window.Activate());
    Fill({{"Top", "top"}, {"Work\\Clients\\Acme", "acme"}});
    Select(skBackground, "elsewhere");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));

    EXPECT_EQ(Invoke(3), S_OK);
    char text[MAX_PATH + 1] = "";
    GetWindowTextA(location, text, sizeof text);
    EXPECT_EQ(std::string(text), Target("acme"));
}

struct TRangeCase {
    UINT IdCmdLast;
    UINT Result;
    TLines Tree;
};

// The offsets that pass idCmdLast are left out, and with them the groups they empty.
TEST_F(Groups, IdentifiersNeverPassIdCmdLast) {
    Fill({{"A0", "a0"}, {"A1", "a1"}, {"Other\\H0", "h0"}, {"Work\\G0", "g0"}, {"Work\\G1", "g1"}});
    Select(skBackground, "work");
    // The range starts at 100, so 104 admits offsets 0 to 4: H0 fits, G0 and G1 do not, and Work
    // disappears with them. At 103 both groups are gone. At 101 separator and action are out as
    // well, leaving A0 and A1.
    const TRangeCase cases[] = {
        {106, 7,
         {"Other > [CG]", "  H0 #4", "Work > [CG]", "  G0 #5", "  G1 #6", "A0 #0", "A1 #1", "- #2",
          "Add current folder #3 [A] default"}},
        {105, 6,
         {"Other > [CG]", "  H0 #4", "Work > [CG]", "  G0 #5", "A0 #0", "A1 #1", "- #2", "Add current folder #3 [A] default"}},
        {104, 5, {"Other > [CG]", "  H0 #4", "A0 #0", "A1 #1", "- #2", "Add current folder #3 [A] default"}},
        {103, 4, {"A0 #0", "A1 #1", "- #2", "Add current folder #3 [A] default"}},
        {101, 2, {"A0 #0", "A1 #1"}},
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "range 100.." << c.IdCmdLast);
        host_.reset(CreatePopupMenu());
        EXPECT_EQ(Build(0, 100, c.IdCmdLast), MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.Result));
        EXPECT_EQ(DescribeMenuTree(State().BookmarksSubMenu, 100), c.Tree);
        // Offsets that were given out keep their meaning when others are cut; those at or past
        // Result are not asked for.
        for (const auto& [offset, target] : {std::pair{0u, "a0"}, std::pair{4u, "h0"}, std::pair{5u, "g0"}}) {
            if (offset < c.Result) {
                EXPECT_EQ(HelpText(offset), Target(target)) << "offset " << offset;
            }
        }
    }
}

TEST_F(Groups, OnlyGroupsWithTheirActionCutOff) {
    Fill({{"Work\\G0", "g0"}});
    Select(skBackground, "elsewhere");
    // Separator 0, action 1 and G0 2 just fit into 100 to 102.
    ASSERT_EQ(Build(0, 100, 102), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    EXPECT_EQ(DescribeMenuTree(State().BookmarksSubMenu, 100),
              TLines({"Work > [CG]", "  G0 #2", "- #0", "Add current folder #1 [A] default"}));
    host_.reset(CreatePopupMenu());
    // Now G0 no longer fits and its group goes, so the separator is not inserted. Its offset 0
    // stays used all the same: the action remains #1 and Result is 2.
    ASSERT_EQ(Build(0, 100, 101), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 2));
    EXPECT_EQ(DescribeMenuTree(State().BookmarksSubMenu, 100), TLines({"Add current folder #1 [A] default"}))
        << "no separator with nothing above it";
}

// More than five bookmarks across the whole tree put the menu into a "bosa_sdm" dialog's own
// menu, groups as popup items of its column.
TEST_F(Groups, InlineColumnWithGroups) {
    const TTopLevelWindow dialog("bosa_sdm_XL9");
    ASSERT_EQ(GetActiveWindow(), dialog.get());
    // Three at the top and two in a group make five, one short of what the column needs.
    Fill({{"T1", "t1"}, {"T2", "t2"}, {"T3", "t3"}, {"Work\\G1", "g1"}, {"Work\\G2", "g2"}});
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 7));
    EXPECT_EQ(DescribeMenu(host_.get()), TLines({"&Open", "Bookmarks > [B] default", "&Explore", "P&roperties"}))
        << "five bookmarks: the submenu";

    // Fill adds to the folder already filled. The sixth bookmark lies two levels down and still
    // counts. G3 takes offset 5, ahead of G1 and G2, because the subgroup is shown before the
    // bookmarks of its parent.
    Fill({{"Work\\Clients\\G3", "g3"}});
    host_.reset(CreatePopupMenu());
    AppendMenuA(host_.get(), MF_STRING, 1, "&Open");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 8));
    EXPECT_EQ(DescribeMenuTree(host_.get()),
              TLines({"&Open", "| Work > [CG]", "  Clients > [CG]", "    G3 #5", "  G1 #6", "  G2 #7", "T1 #0", "T2 #1", "T3 #2", "- #3",
                     "Add current folder #4 [A] default"}));
}

}  // namespace
}  // namespace jex::test
