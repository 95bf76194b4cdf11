// The shell host's menu printer on a menu of our own: every kind of item it must tell apart.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "tools/host/menu_text.h"

using namespace jex;
using namespace jex::host;

namespace {

// Answers GCS_HELPTEXTA with the offset it was asked for; offset 3 has no help text.
class THelpTexts final : public IContextMenu {
public:
    IFACEMETHODIMP QueryInterface(REFIID, void** ppv) noexcept override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the count is fixed at 1 and a Release never deletes
    // it.
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return 1; }
    IFACEMETHODIMP_(ULONG) Release() noexcept override { return 1; }
    IFACEMETHODIMP QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO*) noexcept override { return E_NOTIMPL; }
    // The offset is the item's id less the first id: 12 with a first id of 10 gives "help 2".
    // Offset 3 fails with E_INVALIDARG, which the printer shows as 0x80070057. The copy is cut to
    // size, terminator included.
    IFACEMETHODIMP GetCommandString(UINT_PTR offset, UINT type, UINT*, CHAR* name, UINT size) noexcept override {
        if (type != GCS_HELPTEXTA || offset == 3) return E_INVALIDARG;
        lstrcpynA(name, ("help " + std::to_string(offset)).c_str(), static_cast<int>(size));
        return S_OK;
    }
};

TEST(MenuText, DescribesItemsSubmenusFlagsBitmapsAndHelpTexts) {
    // The test program carries the module's resources, so these are the module's pictures.
    const std::vector<TNamedBitmap> bitmaps = LoadModuleBitmaps(GetModuleHandleA(nullptr));
    ASSERT_EQ(bitmaps.size(), 5u);
    // A second load gives other handles to the same pictures. The item below carries one of these
    // and is still named from the first set, so names go by the picture and not by the handle.
    const std::vector<TNamedBitmap> again = LoadModuleBitmaps(GetModuleHandleA(nullptr));
    const unique_hbitmap unknown(CreateBitmap(16, 15, 1, 1, nullptr));

    const unique_hmenu menu(CreatePopupMenu());
    // Once appended as a popup, the submenu is destroyed together with its parent, so it gets no
    // owner of its own.
    HMENU submenu = CreatePopupMenu();
    AppendMenuA(submenu, MF_STRING, 10, "Projects");
    AppendMenuA(submenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(submenu, MF_STRING | MF_GRAYED, 12, "Remove");
    // The first bitmap is for the unchecked state and the second for the checked one; the printer
    // writes checked first, hence "none/CF".
    SetMenuItemBitmaps(submenu, 10, MF_BYCOMMAND, again[1].Bitmap.get(), nullptr);
    SetMenuDefaultItem(submenu, 12, FALSE);
    AppendMenuA(menu.get(), MF_STRING, 0xA001, "&Open");
    AppendMenuA(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), "Bookmarks");
    AppendMenuA(menu.get(), MF_STRING | MF_MENUBARBREAK | MF_CHECKED, 11, "Column");
    AppendMenuA(menu.get(), MF_STRING, 13, "No help");
    MENUITEMINFOA item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = unknown.get();
    SetMenuItemInfoA(menu.get(), 13, FALSE, &item);
    item.hbmpItem = HBMMENU_CALLBACK;
    SetMenuItemInfoA(menu.get(), 0xA001, FALSE, &item);

    THelpTexts help;
    TMenuTextContext context;
    // Ids from 10 to 20 are the handler's. 0xA001 lies outside, so its line has neither an offset
    // nor a help text, while 13 becomes offset 3, the one without help. The separator prints as
    // grayed because Windows marks separators disabled.
    context.IdCmdFirst = 10;
    context.IdCmdLast = 20;
    context.Bitmaps = &bitmaps;
    context.Handler = &help;
    EXPECT_EQ(DescribeMenu(menu.get(), context),
              "[0] \"&Open\" id=0xA001 bitmap=HBMMENU_CALLBACK\n"
              "[1] \"Bookmarks\" popup\n"
              "    [0] \"Projects\" id=0x000A offset=0 checkmarks=none/CF help=\"help 0\"\n"
              "    [1] ---- grayed\n"
              "    [2] \"Remove\" id=0x000C offset=2 default grayed help=\"help 2\"\n"
              "[2] \"Column\" id=0x000B offset=1 checked menubarbreak help=\"help 1\"\n"
              "[3] \"No help\" id=0x000D offset=3 bitmap=16x15x1 help=<0x80070057>\n");
}

TEST(MenuText, NamesEachOfTheModuleBitmapsByItsResource) {
    const std::vector<TNamedBitmap> bitmaps = LoadModuleBitmaps(GetModuleHandleA(nullptr));
    const std::vector<TNamedBitmap> copies = LoadModuleBitmaps(GetModuleHandleA(nullptr));
    // Each copy must be named as its counterpart at the same position. Two resources with equal
    // pictures could not be told apart this way, so the pictures have to differ.
    for (size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(BitmapName(copies[i].Bitmap.get(), &bitmaps), bitmaps[i].Name);
    // An item without a bitmap has a null handle, which reads as "none" instead of being looked
    // up.
    EXPECT_EQ(BitmapName(nullptr, &bitmaps), "none");
}

}  // namespace
