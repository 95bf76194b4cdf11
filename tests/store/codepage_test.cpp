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
    std::wstring name;
    std::wstring target;  // a folder made under the store's targets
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
    std::wstring name;
    std::string url;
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
        targets.push_back(store.Target(link.target));
        ASSERT_TRUE(PathExists(targets.back())) << Utf8(link.target);
        ASSERT_FALSE(store.Link(link.name, targets.back()).empty()) << Utf8(link.name);
        names.push_back(link.name);
    }
    for (const TWideUrl& url : WideUrls) {
        ASSERT_FALSE(store.Url(url.name, url.url).empty()) << Utf8(url.name);
        names.push_back(url.name);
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
        ASSERT_EQ(menu->initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->queried));
        EXPECT_EQ(Sorted(Texts(menu->bookmarks)), Sorted(names));
        for (size_t i = 0; i < std::size(WideLinks); ++i) {
            const TWideLink& link = WideLinks[i];
            SCOPED_TRACE(Utf8(link.name));
            EXPECT_TRUE(PathExists(store.LinkFile(link.name))) << "shortcut deleted";
            const int offset = OffsetOf(menu->bookmarks, link.name);
            if (offset < 0) {
                ADD_FAILURE() << "not listed once";
                continue;
            }
            EXPECT_EQ(menu->object.HelpTextW(offset), targets[i]);
            EXPECT_EQ(menu->object.HelpTextA(offset), AnsiHelp(targets[i]));
        }
        for (const TWideUrl& url : WideUrls) {
            SCOPED_TRACE(Utf8(url.name));
            const int offset = OffsetOf(menu->bookmarks, url.name);
            if (offset < 0) {
                ADD_FAILURE() << "not listed once";
                continue;
            }
            EXPECT_EQ(menu->object.HelpTextW(offset), Widen(url.url));
            EXPECT_EQ(menu->object.HelpTextA(offset), url.url);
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
        ASSERT_EQ(menu->initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->queried));
        const std::vector<std::wstring> listed = Texts(menu->bookmarks);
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
    ASSERT_EQ(menu->initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->queried));
    ASSERT_EQ(Texts(menu->bookmarks), (std::vector<std::wstring>{L"News", L"Projects"}));
    EXPECT_EQ(menu->object.HelpTextW(OffsetOf(menu->bookmarks, L"Projects")), projects);
    EXPECT_EQ(menu->object.HelpTextW(OffsetOf(menu->bookmarks, L"News")), L"https://example.com/");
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
    ASSERT_EQ(menu->initialized, S_OK);
    ASSERT_EQ(menu->queried, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    ASSERT_EQ(Texts(menu->entries), (std::vector<std::wstring>{greek, L"", L"Add current folder"}));
    // The Bookmarks popup, its Greek group, and that group's Japanese one.
    const HMENU popup = GetSubMenu(menu->host.get(), 0);
    const HMENU greekGroup = GetSubMenu(popup, 0);
    const std::vector<TShownEntry> inGreekGroup = MenuEntries(greekGroup, TDrivenContextMenu::FirstCommandId);
    ASSERT_EQ(inGreekGroup.size(), 3u);
    EXPECT_TRUE(inGreekGroup[0].popup && inGreekGroup[0].text == japanese) << "the group first";
    // The bookmarks in the locale's order, whichever that is.
    EXPECT_EQ(Sorted(Texts({inGreekGroup[1], inGreekGroup[2]})), Sorted({japanese, L"Νέα"}));
    const std::vector<TShownEntry> inJapaneseGroup = MenuEntries(GetSubMenu(greekGroup, 0), TDrivenContextMenu::FirstCommandId);
    ASSERT_EQ(Texts(inJapaneseGroup), (std::vector<std::wstring>{L"Café"}));
    const auto offsetIn = [](const std::vector<TShownEntry>& entries, const std::wstring& text) {
        for (const TShownEntry& entry : entries)
            if (!entry.popup && entry.text == text) return entry.offset;
        return -1;
    };

    const struct {
        int offset;
        std::wstring help;
    } helps[] = {{offsetIn(inJapaneseGroup, L"Café"), inJapanese}, {offsetIn(inGreekGroup, japanese), inGreek},
                 {offsetIn(inGreekGroup, L"Νέα"), L"https://example.gr/news"}};
    for (const auto& help : helps) {
        SCOPED_TRACE(Utf8(help.help));
        ASSERT_GE(help.offset, 2);
        EXPECT_EQ(menu->object.HelpTextW(help.offset), help.help);
        EXPECT_EQ(menu->object.HelpTextA(help.offset), AnsiHelp(help.help));
    }
}

// The menu opened on a bookmarked folder whose name is outside the code page offers "Remove",
// and "Remove" deletes that folder's shortcut alone.
TEST_F(CodePageStore, BookmarkedFolderOutsideTheCodePageIsRemoved) {
    const struct {
        const char* selection;
        std::wstring folder;
    } cases[] = {
        {"background", L"Ελληνικά"},
        {"background", L"日本語"},
        {"selected folder", L"Ελληνικά"},
        {"selected folder", L"日本語"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selection) + " " + Utf8(c.folder));
        TModuleStore store;
        ASSERT_TRUE(store.ready());
        const std::wstring folder = store.Target(c.folder);
        const std::wstring other = store.Target(L"Other");
        ASSERT_FALSE(store.Link(c.folder, folder).empty());
        ASSERT_FALSE(store.Link(L"Other", other).empty());

        const auto menu = std::string(c.selection) == "background" ? store.MenuOnBackground(folder)
                                                                   : store.MenuOnItems({folder});
        ASSERT_EQ(menu->initialized, S_OK);
        ASSERT_EQ(menu->queried, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
        ASSERT_EQ(menu->entries.size(), 4u);
        const TShownEntry& action = menu->entries.back();
        EXPECT_EQ(action.text, L"Remove");
        const std::wstring help = L"Remove \"" + folder + L"\" from your list.";
        EXPECT_EQ(menu->object.HelpTextW(action.offset), help);
        EXPECT_EQ(menu->object.HelpTextA(action.offset), AnsiHelp(help));
        EXPECT_EQ(menu->object.Invoke(action.offset), S_OK);
        EXPECT_FALSE(PathExists(store.LinkFile(c.folder)));
        EXPECT_TRUE(PathExists(store.LinkFile(L"Other")));
    }
}

}  // namespace
}  // namespace jex::test
