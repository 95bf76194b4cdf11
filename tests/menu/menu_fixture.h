#pragma once
// A host menu like the shell's, the module's context-menu object from its real factory, and a
// bookmarks folder of real shortcut files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/menu_state.h"
#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {

constexpr UINT FirstId = 100;
constexpr UINT LastId = 199;

// One line per item, as the shell would show it: text (or "-"), "#offset" for our identifiers,
// ">" for a popup, "[B]" ... for the bitmap, "grayed" (but a separator), "default", and a
// leading "| " for a column break.
std::vector<std::string> DescribeMenu(HMENU menu, UINT idCmdFirst = FirstId);
// The same, each popup followed by its items indented by two spaces.
std::vector<std::string> DescribeMenuTree(HMENU menu, UINT idCmdFirst = FirstId);

class TMenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // The store's watch of the bookmarks folder holds it open, and with it the scratch folder.
    ~TMenuFixture() override;

    // "root" is C:\, "none" the empty path of a folder without one, "bookmarks" the bookmarks folder (no trailing backslash), "file:NAME" a
    // file and any other key a folder, both made on first use under a scratch folder.
    std::string Target(const std::string& key);
    void AddLink(const std::string& name, const std::string& targetKey);
    void AddUrl(const std::string& name, const std::string& url);
    // Makes the folders of a group path ("Work\\Clients") in the bookmarks folder.
    void AddGroup(const std::string& path);
    std::string LinkPath(const std::string& name) const { return bookmarks_ + name + ".lnk"; }
    void Select(TSelectionKind kind, const std::string& targetKey);

    HRESULT Build(UINT indexMenu = 1, UINT idCmdFirst = FirstId, UINT idCmdLast = LastId, UINT flags = CMF_NORMAL);
    std::vector<std::string> Host() const { return DescribeMenu(host_.get()); }
    std::vector<std::string> Sub() { return DescribeMenu(State().BookmarksSubMenu); }
    // The state of the fixture's context-menu object.
    TMenuState& State();
    HRESULT Invoke(UINT_PTR offset);
    std::string HelpText(UINT_PTR offset, UINT cchMax = MAX_PATH);

    TTempFolder files_;
    std::string bookmarks_;
    std::unique_ptr<TScopedBookmarksFolder> scopedFolder_;
    unique_hmenu host_;
    com_ptr<IContextMenu> menu_;
};

}  // namespace jex::test
