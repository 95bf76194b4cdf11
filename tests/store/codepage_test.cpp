// Bookmarks whose names, targets or install folder lie outside the ANSI code page, through the
// module's COM surface. The program runs once under each code page of its run mode (1252, 1253,
// 932), so every name here is inside one of them and outside the others.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/module_store.h"
#include "support/shell_link_counter.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

// The code page each locale of the runs must give; a run without JEX_LOCALE is a 1252 run.
UINT ExpectedCodePage() {
    const char* locale = std::getenv("JEX_LOCALE");
    const std::string name = locale ? locale : "";
    if (name == "el_GR.UTF-8") return 1253;
    if (name == "ja_JP.UTF-8") return 932;
    return 1252;
}

// What GCS_HELPTEXTA gives for a text: the text in the ANSI code page, or nothing when it
// does not convert exactly (a "?" in its place would name another file).
std::string AnsiHelp(const std::wstring& text) {
    std::string ansi;
    return ToAnsiExactly(text, ansi) ? ansi : std::string();
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

class CodePageStore : public testing::Test {
protected:
    void SetUp() override {
        const char* locale = std::getenv("JEX_LOCALE");
        ASSERT_EQ(GetACP(), ExpectedCodePage())
            << "JEX_LOCALE=" << (locale ? locale : "") << " is not in effect; scripts/setup.sh makes the locales";
    }
};

struct TWideLink {
    std::wstring Name;
    std::wstring Target;  // a folder made under the store's targets
};

const TWideLink WideLinks[] = {
    {L"Plain", L"Plain target"},
    {L"Café", L"Café target"},
    {L"Ελληνικά", L"Greek bookmark's target"},
    {L"日本語", L"Japanese bookmark's target"},
    {L"To Café", L"Café"},
    {L"To Greek", L"Ελληνικά"},
    {L"To Japanese", L"日本語"},
    {L"Ελληνικά και 日本語", L"日本語 και Ελληνικά"},
};

struct TWideUrl {
    std::wstring Name;
    std::string Url;
};

const TWideUrl WideUrls[] = {
    {L"Νέα", "https://example.gr/news"},
    {L"ニュース", "https://example.jp/news"},
};

TEST_F(CodePageStore, WideNamesAndTargetsAreListedAndKept) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    std::vector<std::wstring> names;
    std::vector<std::wstring> targets;
    for (const TWideLink& link : WideLinks) {
        targets.push_back(store.Target(link.Target));
        ASSERT_TRUE(PathExists(targets.back())) << Utf8(link.Target);
        ASSERT_FALSE(store.Link(link.Name, targets.back()).empty()) << Utf8(link.Name);
        names.push_back(link.Name);
    }
    for (const TWideUrl& url : WideUrls) {
        ASSERT_FALSE(store.Url(url.Name, url.Url).empty()) << Utf8(url.Name);
        names.push_back(url.Name);
    }
    int convertible = 0;
    for (const std::wstring& target : targets) convertible += !AnsiHelp(target).empty();
    // Under every code page some targets convert and some do not.
    ASSERT_GT(convertible, 0);
    ASSERT_LT(convertible, static_cast<int>(targets.size()));

    const std::wstring elsewhere = store.Target(L"elsewhere");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("menu " + std::to_string(round));
        const auto menu = store.MenuOnBackground(elsewhere);
        ASSERT_EQ(menu->Initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->Queried));
        EXPECT_EQ(Sorted(Texts(menu->Bookmarks)), Sorted(names));
        for (size_t i = 0; i < std::size(WideLinks); ++i) {
            const TWideLink& link = WideLinks[i];
            SCOPED_TRACE(Utf8(link.Name));
            EXPECT_TRUE(PathExists(store.LinkFile(link.Name))) << "shortcut deleted";
            const int offset = OffsetOf(menu->Bookmarks, link.Name);
            if (offset < 0) {
                ADD_FAILURE() << "not listed once";
                continue;
            }
            EXPECT_EQ(menu->Object.HelpTextW(offset), targets[i]);
            EXPECT_EQ(menu->Object.HelpTextA(offset), AnsiHelp(targets[i]));
        }
        for (const TWideUrl& url : WideUrls) {
            SCOPED_TRACE(Utf8(url.Name));
            const int offset = OffsetOf(menu->Bookmarks, url.Name);
            if (offset < 0) {
                ADD_FAILURE() << "not listed once";
                continue;
            }
            EXPECT_EQ(menu->Object.HelpTextW(offset), Widen(url.Url));
            EXPECT_EQ(menu->Object.HelpTextA(offset), url.Url);
        }
    }
}

// Names quoted one after another, for a message.
std::string Quoted(const std::vector<std::wstring>& names) {
    std::string quoted;
    for (const std::wstring& name : names) quoted += " \"" + Utf8(name) + "\"";
    return quoted;
}

// Bookmarks to folders whose names lie outside the code page: the system's shell-link object
// writes their paths in an ANSI form that lost characters ("Cafe" for "Café", which names
// nothing) and their item lists whole. Every menu lists each of them and deletes none, also when
// its thread is held up (as a busy machine holds it) for longer than a menu gives its searches
// for moved targets; a menu of unchanged shortcuts asks no shell-link object.
TEST_F(CodePageStore, TargetsOutsideTheCodePageAreListedInEveryMenu) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    std::vector<std::wstring> names;
    for (const std::wstring word : {L"Café", L"Ελληνικά", L"日本語"}) {
        if (!AnsiHelp(word).empty()) continue;
        for (int i = 1; i <= 2; ++i) {
            const std::wstring name = word + L" " + std::to_wstring(i);
            ASSERT_FALSE(store.Link(name, store.Target(name)).empty()) << Utf8(name);
            names.push_back(name);
        }
    }
    ASSERT_EQ(names.size(), 4u) << "two of the three words lie outside each code page of the runs";
    TShellLinkCounter shellLinks(store.module());
    ASSERT_TRUE(shellLinks.hooked());
    shellLinks.HoldEach(300);

    const std::wstring elsewhere = store.Target(L"elsewhere");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("menu " + std::to_string(round));
        shellLinks.reset();
        const auto menu = store.MenuOnBackground(elsewhere);
        ASSERT_EQ(menu->Initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->Queried));
        const std::vector<std::wstring> listed = Texts(menu->Bookmarks);
        EXPECT_TRUE(Sorted(listed) == Sorted(names))
            << "listed:" << Quoted(Sorted(listed)) << "\n  wanted:" << Quoted(Sorted(names));
        std::vector<std::wstring> deleted;
        for (const std::wstring& name : names) {
            if (!PathExists(store.LinkFile(name))) deleted.push_back(name);
        }
        EXPECT_TRUE(deleted.empty()) << "shortcuts deleted:" << Quoted(deleted);
        if (round > 1) {
            EXPECT_EQ(shellLinks.count(), 0) << "shell-link objects made by a menu of unchanged shortcuts";
        }
    }
}

TEST_F(CodePageStore, InstallFolderOutsideTheCodePageHoldsTheStore) {
    // Outside 1252, 1253 and 932 alike: a Greek letter with an accent and Japanese.
    TModuleStore store(L"Jex Εγκατάσταση 日本");
    ASSERT_TRUE(store.ready());
    const std::wstring projects = store.Target(L"Projects");
    ASSERT_FALSE(store.Link(L"Projects", projects).empty());
    ASSERT_FALSE(store.Url(L"News", "https://example.com/").empty());

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->Initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->Queried));
    ASSERT_EQ(Texts(menu->Bookmarks), (std::vector<std::wstring>{L"News", L"Projects"}));
    EXPECT_EQ(menu->Object.HelpTextW(OffsetOf(menu->Bookmarks, L"Projects")), projects);
    EXPECT_EQ(menu->Object.HelpTextW(OffsetOf(menu->Bookmarks, L"News")), L"https://example.com/");
    EXPECT_TRUE(PathExists(store.LinkFile(L"Projects")));
}

// Groups named outside the code page: their items show their names, and their bookmarks'
// help texts come in both forms.
TEST_F(CodePageStore, GroupsOutsideTheCodePage) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring greek = L"Ελληνικά", japanese = L"日本語";
    ASSERT_TRUE(CreateDirectoryW((store.bookmarksFolder() + greek).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((store.bookmarksFolder() + greek + L"\\" + japanese).c_str(), nullptr));
    const std::wstring inGreek = store.Target(L"Café " + japanese);
    const std::wstring inJapanese = store.Target(greek + L" target");
    ASSERT_FALSE(store.Link(greek + L"\\" + japanese, inGreek).empty());
    ASSERT_FALSE(store.Link(greek + L"\\" + japanese + L"\\Café", inJapanese).empty());
    ASSERT_FALSE(store.Url(greek + L"\\Νέα", "https://example.gr/news").empty());

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->Initialized, S_OK);
    ASSERT_EQ(menu->Queried, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    ASSERT_EQ(Texts(menu->Entries), (std::vector<std::wstring>{greek, L"", L"Add current folder"}));
    // The Bookmarks popup, its Greek group, and that group's Japanese one.
    const HMENU popup = GetSubMenu(menu->Host.get(), 0);
    const HMENU greekGroup = GetSubMenu(popup, 0);
    const std::vector<TShownEntry> inGreekGroup = MenuEntries(greekGroup, TDrivenContextMenu::FirstCommandId);
    ASSERT_EQ(inGreekGroup.size(), 3u);
    EXPECT_TRUE(inGreekGroup[0].Popup && inGreekGroup[0].Text == japanese) << "the group first";
    // The bookmarks in the locale's order, whichever that is.
    EXPECT_EQ(Sorted(Texts({inGreekGroup[1], inGreekGroup[2]})), Sorted({japanese, L"Νέα"}));
    const std::vector<TShownEntry> inJapaneseGroup = MenuEntries(GetSubMenu(greekGroup, 0), TDrivenContextMenu::FirstCommandId);
    ASSERT_EQ(Texts(inJapaneseGroup), (std::vector<std::wstring>{L"Café"}));
    const auto offsetIn = [](const std::vector<TShownEntry>& entries, const std::wstring& text) {
        for (const TShownEntry& entry : entries)
            if (!entry.Popup && entry.Text == text) return entry.Offset;
        return -1;
    };

    const struct {
        int Offset;
        std::wstring Help;
    } helps[] = {{offsetIn(inJapaneseGroup, L"Café"), inJapanese}, {offsetIn(inGreekGroup, japanese), inGreek},
                 {offsetIn(inGreekGroup, L"Νέα"), L"https://example.gr/news"}};
    for (const auto& help : helps) {
        SCOPED_TRACE(Utf8(help.Help));
        ASSERT_GE(help.Offset, 2);
        EXPECT_EQ(menu->Object.HelpTextW(help.Offset), help.Help);
        EXPECT_EQ(menu->Object.HelpTextA(help.Offset), AnsiHelp(help.Help));
    }
}

// The menu opened on a bookmarked folder whose name is outside the code page offers "Remove",
// and "Remove" deletes that folder's shortcut alone.
TEST_F(CodePageStore, BookmarkedFolderOutsideTheCodePageIsRemoved) {
    const struct {
        const char* Selection;
        std::wstring Folder;
    } cases[] = {
        {"background", L"Ελληνικά"},
        {"background", L"日本語"},
        {"selected folder", L"Ελληνικά"},
        {"selected folder", L"日本語"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Selection) + " " + Utf8(c.Folder));
        TModuleStore store;
        ASSERT_TRUE(store.ready());
        const std::wstring folder = store.Target(c.Folder);
        const std::wstring other = store.Target(L"Other");
        ASSERT_FALSE(store.Link(c.Folder, folder).empty());
        ASSERT_FALSE(store.Link(L"Other", other).empty());

        const auto menu = std::string(c.Selection) == "background" ? store.MenuOnBackground(folder)
                                                                   : store.MenuOnItems({folder});
        ASSERT_EQ(menu->Initialized, S_OK);
        ASSERT_EQ(menu->Queried, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
        ASSERT_EQ(menu->Entries.size(), 4u);
        const TShownEntry& action = menu->Entries.back();
        EXPECT_EQ(action.Text, L"Remove");
        const std::wstring help = L"Remove \"" + folder + L"\" from your list.";
        EXPECT_EQ(menu->Object.HelpTextW(action.Offset), help);
        EXPECT_EQ(menu->Object.HelpTextA(action.Offset), AnsiHelp(help));
        EXPECT_EQ(menu->Object.Invoke(action.Offset), S_OK);
        EXPECT_FALSE(PathExists(store.LinkFile(c.Folder)));
        EXPECT_TRUE(PathExists(store.LinkFile(L"Other")));
    }
}

}  // namespace
}  // namespace jex::test
