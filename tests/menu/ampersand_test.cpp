// Names shown as they are, through the module's COM surface: an "&" in a bookmark's name is
// doubled in its item's text, so the shell shows it instead of taking it as an accelerator
// mark, and the item's offset still stands for the bookmark.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

TEST(AmpersandNames, AreDoubledInTheItemTextAndMapToTheirBookmark) {
    const struct {
        std::wstring Name;
        std::wstring Shown;
    } cases[] = {
        {L"Tom & Jerry", L"Tom && Jerry"},
        {L"&&double", L"&&&&double"},
        {L"end&", L"end&&"},
        {L"&start", L"&&start"},
        {L"R&D & Co", L"R&&D && Co"},
        {L"No mark", L"No mark"},
    };
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    std::vector<std::wstring> targets;
    for (const auto& c : cases) {
        targets.push_back(store.Target(L"target " + std::to_wstring(targets.size())));
        ASSERT_FALSE(store.Link(c.Name, targets.back()).empty()) << Utf8(c.Name);
    }

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->Initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->Queried));
    ASSERT_EQ(menu->Bookmarks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Utf8(cases[i].Name));
        const int offset = OffsetOf(menu->Bookmarks, cases[i].Shown);
        if (offset < 0) {
            ADD_FAILURE() << "no item shows " << Utf8(cases[i].Shown);
            continue;
        }
        EXPECT_EQ(menu->Object.HelpTextA(static_cast<UINT>(offset)), Narrow(targets[i]));
    }
}

}  // namespace
}  // namespace jex::test
