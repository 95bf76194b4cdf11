// The Add item of Windows 11's own menu command runs the Create Shortcut wizard on the
// bookmarks folder, with the stand-in wizard of tools/appwiz that the prefix runs in place of
// Wine's appwiz.cpl. It needs the foreground, so these tests run alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "platform/com_ptr.h"
#include "support/driven_command.h"
#include "support/module_store.h"
#include "support/stand_in_wizard.h"
#include "support/wide_text.h"
#include "tools/appwiz/resource.h"
#include "tools/host/command_site.h"

using namespace jex;
using namespace jex::test;

namespace {

class AddThroughCommand : public testing::Test {
protected:
    void SetUp() override {
        CloseWizards();
        SetEnvironmentVariableA("JEX_WIZARD_MODE", nullptr);
    }
    void TearDown() override { CloseWizards(); }
};

TEST_F(AddThroughCommand, TheAddItemFillsTheWizardOnTheBookmarksFolderWithTheSelectedFolder) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring data = store.Target(L"Data");
    const std::wstring parent = data.substr(0, data.rfind(L'\\'));
    com_ptr<IExplorerCommand> root = CreateCommand(store.commandFactory());
    ASSERT_TRUE(root);
    ASSERT_EQ(SetCommandSite(root.get(), host::TCommandSite::Create(parent, nullptr).get()), S_OK);
    com_ptr<IShellItemArray> items;
    ASSERT_EQ(host::ItemArrayForPaths({data}, items), S_OK);
    ASSERT_EQ(RootLine(root.get(), items.get()), "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS");
    // No bookmarks yet: the Add item alone.
    const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
    ASSERT_EQ(lines, std::vector<std::string>{"Add selected folder (A)"});
    com_ptr<IExplorerCommand> add = SubCommand(root.get(), 0);
    ASSERT_TRUE(add);

    EXPECT_EQ(add->Invoke(items.get(), nullptr), S_OK);
    HWND wizard = FindWizard();
    ASSERT_NE(wizard, nullptr) << "no wizard when Invoke returned";
    HWND nameBox = GetDlgItem(wizard, IDC_NAME);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(nameBox) != FALSE; }, WizardWait)) << "Enter did not move it on";
    EXPECT_EQ(Text(GetDlgItem(wizard, IDC_RECEIVED)), Narrow(data));

    PostMessageA(nameBox, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(nameBox, WM_KEYUP, VK_RETURN, 0);
    const std::wstring shortcut = store.LinkFile(L"Data");
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(wizard) && GetFileAttributesW(shortcut.c_str()) != INVALID_FILE_ATTRIBUTES; },
                        WizardWait))
        << "the wizard wrote no " << Utf8(shortcut);
}

}  // namespace
