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
        std::wstring name;
        std::wstring shown;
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
        ASSERT_FALSE(store.Link(c.name, targets.back()).empty()) << Utf8(c.name);
    }

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->queried));
    ASSERT_EQ(menu->bookmarks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Utf8(cases[i].name));
        const int offset = OffsetOf(menu->bookmarks, cases[i].shown);
        if (offset < 0) {
            ADD_FAILURE() << "no item shows " << Utf8(cases[i].shown);
            continue;
        }
        EXPECT_EQ(menu->object.HelpTextA(static_cast<UINT>(offset)), Narrow(targets[i]));
    }
}

}  // namespace
}  // namespace jex::test
