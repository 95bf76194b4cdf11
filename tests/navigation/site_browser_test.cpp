// Browsing through the site a host gave the menu object, with a shell browser of the test.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "navigation/site_browser.h"
#include "support/temp_folder.h"
#include "tools/host/shell_browser.h"

using namespace jex;
using namespace jex::host;

namespace {

// Each char becomes one wide character with no code page involved, so the result is right for
// ASCII text only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct TSiteCase {
    const char* Name;
    TBrowserBehaviour Behaviour;
    bool Browses;       // BrowseObject is reached
    HRESULT Expected;   // the result, when it is one exact code
};

void PrintTo(const TSiteCase& c, std::ostream* out) { *out << c.Name; }

// Either the second or the third flag is enough to reach the browser; with both false, or with the
// first false, the result is E_NOINTERFACE and nothing is browsed. In the last row the browser is
// reached and its own E_ACCESSDENIED has to come back unchanged.
const TSiteCase siteCases[] = {
    {"BothServices", {true, true, true, S_OK}, true, S_OK},
    {"ShellBrowserOnly", {true, true, false, S_OK}, true, S_OK},
    {"TopLevelBrowserOnly", {true, false, true, S_OK}, true, S_OK},
    {"NoBrowserService", {true, false, false, S_OK}, false, E_NOINTERFACE},
    {"NoServiceProvider", {false, true, true, S_OK}, false, E_NOINTERFACE},
    {"BrowsingFails", {true, true, true, E_ACCESSDENIED}, true, E_ACCESSDENIED},
};

class BrowseInSiteTest : public testing::TestWithParam<TSiteCase> {
protected:
    test::TTempFolder temp_;
};

TEST_P(BrowseInSiteTest, BrowsesTheFoldersItemListInTheSameBrowser) {
    const TSiteCase& c = GetParam();
    const std::string folder = temp_.MakeFolder("Target");
    com_ptr<TShellBrowser> browser = TShellBrowser::Create(nullptr, c.Behaviour);

    EXPECT_EQ(BrowseInSite(static_cast<IShellBrowser*>(browser.get()), Wide(folder)), c.Expected);
    if (c.Browses) {
        // Asserted rather than expected, because the next lines index the first call.
        ASSERT_EQ(browser->calls().size(), 1u);
        EXPECT_EQ(browser->calls()[0].Folder, Wide(folder));
        EXPECT_EQ(browser->calls()[0].Flags, static_cast<UINT>(SBSP_SAMEBROWSER | SBSP_ABSOLUTE));
    } else {
        EXPECT_TRUE(browser->calls().empty());
    }
    // The one left is the reference held by the com_ptr of this test.
    EXPECT_EQ(browser->references(), 1u) << "every reference taken is given back";
}

INSTANTIATE_TEST_SUITE_P(Sites, BrowseInSiteTest, testing::ValuesIn(siteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrowseInSite, FailsWithoutBrowsingWhenThereIsNoSiteOrNoFolder) {
    test::TTempFolder temp;
    const std::string folder = temp.MakeFolder("Target");
    EXPECT_TRUE(FAILED(BrowseInSite(nullptr, Wide(folder))));

    com_ptr<TShellBrowser> browser = TShellBrowser::Create(nullptr, {});
    IUnknown* site = static_cast<IShellBrowser*>(browser.get());
    // An empty path would be the desktop's item list.
    for (const std::string& path : {std::string(), temp / "Not There"}) {
        EXPECT_TRUE(FAILED(BrowseInSite(site, Wide(path)))) << path;
    }
    // One check covers both paths, since the loop reuses the same browser.
    EXPECT_TRUE(browser->calls().empty());
    EXPECT_EQ(browser->references(), 1u);
}

// SBSP_DEFBROWSER and SBSP_ABSOLUTE are both 0, so the flags of the second row are 0 and still
// give two names: a group has to be compared as a value, not tested bit by bit. In the last row
// SBSP_EXPLOREMODE has no name in the text and comes out as the hexadecimal rest, 0x20.
TEST(BrowseFlagsText, NamesTheFlagsOfEachGroup) {
    const struct {
        UINT Flags;
        const char* Text;
    } cases[] = {
        {SBSP_SAMEBROWSER | SBSP_ABSOLUTE, "SBSP_SAMEBROWSER | SBSP_ABSOLUTE"},
        {SBSP_DEFBROWSER | SBSP_ABSOLUTE, "SBSP_DEFBROWSER | SBSP_ABSOLUTE"},
        {SBSP_NEWBROWSER | SBSP_PARENT, "SBSP_NEWBROWSER | SBSP_PARENT"},
        {SBSP_SAMEBROWSER | SBSP_RELATIVE | SBSP_EXPLOREMODE, "SBSP_SAMEBROWSER | SBSP_RELATIVE | 0x20"},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowseFlagsText(c.Flags), c.Text) << c.Flags;
}

}  // namespace
