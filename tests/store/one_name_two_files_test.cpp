// One bookmark name, two files in the bookmarks folder, through the module's COM surface: a
// name is listed once, as the live shortcut when there is one and otherwise as the internet
// bookmark; folders are never bookmarks.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(OneNameTwoFiles, ANameIsListedOnceAsTheLiveShortcutOrElseTheInternetBookmark) {
    const std::wstring absent = AbsentDriveRoot();
    ASSERT_FALSE(absent.empty());
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"live");
    const std::wstring& folder = store.bookmarksFolder();

    // news.lnk is garbage beside a valid news.url.
    ASSERT_TRUE(WriteFileBytes(store.LinkFile(L"news"), Noise(600, 1)));
    ASSERT_FALSE(store.Url(L"news", "https://example.com/news").empty());
    // away.lnk is kept for its absent medium, beside a working away.url.
    ASSERT_TRUE(MakeRawShellLink(Utf8(absent) + "docs", store.LinkFile(L"away")));
    ASSERT_FALSE(store.Url(L"away", "https://example.com/away").empty());
    // x.lnk is a folder beside x.url.
    ASSERT_TRUE(CreateDirectoryW(store.LinkFile(L"x").c_str(), nullptr));
    ASSERT_FALSE(store.Url(L"x", "https://example.com/x").empty());
    // a.lnk is live beside a.url.
    ASSERT_FALSE(store.Link(L"a", target).empty());
    ASSERT_FALSE(store.Url(L"a", "https://example.com/a").empty());
    // Folders alone, named like bookmarks.
    ASSERT_TRUE(CreateDirectoryW((folder + L"folder.lnk").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"folder.url").c_str(), nullptr));

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->Initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->Queried));
    std::vector<std::wstring> texts = Texts(menu->Bookmarks);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"a", L"away", L"news", L"x"}));

    const struct {
        std::wstring Name;
        std::wstring Help;
    } expected[] = {
        {L"news", L"https://example.com/news"},
        {L"away", L"https://example.com/away"},
        {L"x", L"https://example.com/x"},
        {L"a", target},
    };
    for (const auto& e : expected) {
        const int offset = OffsetOf(menu->Bookmarks, e.Name);
        if (offset < 0) continue;  // reported by the list above
        EXPECT_EQ(menu->Object.HelpTextA(static_cast<UINT>(offset)), Narrow(e.Help)) << Utf8(e.Name);
    }
    // Nothing here was provably dead.
    for (const wchar_t* name : {L"news", L"away", L"a"}) EXPECT_TRUE(PathExists(store.LinkFile(name))) << Utf8(name);
    EXPECT_TRUE(PathExists(store.LinkFile(L"x")));
    EXPECT_TRUE(PathExists(folder + L"folder.lnk"));
    EXPECT_TRUE(PathExists(folder + L"folder.url"));
}

}  // namespace
}  // namespace jex::test
