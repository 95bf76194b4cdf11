// The demo's menu driver (tools/demo/menu_script) on a real popup menu of this thread: it must
// choose the item it was told to, however the menu loop's steps interleave with its reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "support/top_level_window.h"
#include "tools/demo/menu_script.h"

using namespace jex;
using namespace jex::demo;
using namespace jex::test;

namespace {

constexpr UINT FirstId = 100;
// How long a draw of an item losing the highlight is held up. The driver's answer must not
// depend on it; held longer, an early read by the driver is only surer to happen.
constexpr DWORD HeldDrawMs = 150;

// The menu's owner. Its items draw their bitmaps through it (HBMMENU_CALLBACK), and the menu
// loop draws an item losing the highlight after taking the highlight off and before putting it
// on the next: holding that draw up leaves the menu with no item highlighted meanwhile, as a
// busy machine does now and then. With StrayMouse, the cursor comes to rest over the menu's
// corner (on no item) just as the first item is highlighted, as the move to where a right-click
// opened the menu can when it is delivered late.
struct TMenuOwner {
    HMENU Menu = nullptr;
    bool StrayMouse = false;
    bool HighlightSeen = false;

    static void MouseComesToRest(HWND menuWindow) {
        RECT area = {};
        if (!menuWindow || !GetWindowRect(menuWindow, &area)) return;
        SetCursorPos(area.left, area.top);
        PostMessageA(menuWindow, WM_MOUSEMOVE, 0, 0);
    }

    bool NoneHighlighted() const {
        for (int i = 0; i < GetMenuItemCount(Menu); ++i)
            if (GetMenuState(Menu, i, MF_BYPOSITION) & MF_HILITE) return false;
        return true;
    }

    void Drawn(const DRAWITEMSTRUCT& item) {
        if (item.CtlType != ODT_MENU) return;
        if (item.itemState & ODS_SELECTED) {
            if (StrayMouse && !HighlightSeen) MouseComesToRest(WindowFromDC(item.hDC));
            HighlightSeen = true;
            return;
        }
        if (HighlightSeen && NoneHighlighted()) Sleep(HeldDrawMs);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TMenuOwner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == WM_MEASUREITEM) {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            item->itemWidth = item->itemHeight = 16;
            return TRUE;
        }
        if (self && message == WM_DRAWITEM) {
            self->Drawn(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

unique_hmenu MenuOf(const std::vector<std::string>& texts) {
    unique_hmenu menu(CreatePopupMenu());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        MENUITEMINFOA item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
        item.wID = FirstId + static_cast<UINT>(i);
        item.dwTypeData = const_cast<char*>(texts[i].c_str());
        item.hbmpItem = HBMMENU_CALLBACK;
        InsertMenuItemA(menu.get(), static_cast<UINT>(i), TRUE, &item);
    }
    return menu;
}

TEST(MenuScript, ChoosesTheNamedItemWhileEachStepDrawsSlowly) {
    const std::vector<std::string> texts = {"Projects", "Website", "Notes", "Reports", "Add current folder", "About"};
    struct TCase {
        std::string Wanted;
        bool StrayMouse;
    };
    const TCase cases[] = {{"Website", false}, {"Reports", false}, {"About", false}, {"Reports", true}};
    for (const TCase& c : cases) {
        const std::string& wanted = c.Wanted;
        SCOPED_TRACE("choosing \"" + wanted + "\"" + (c.StrayMouse ? ", the cursor coming to rest over the menu" : ""));
        TTopLevelWindow owner("JexMenuScriptOwner");
        ASSERT_NE(owner.get(), nullptr);
        TMenuOwner state;
        state.StrayMouse = c.StrayMouse;
        unique_hmenu menu = MenuOf(texts);
        state.Menu = menu.get();
        SetWindowLongPtrA(owner.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
        SetWindowLongPtrA(owner.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TMenuOwner::Procedure));
        owner.Activate();

        TMenuDriver driver(TMenuScript{{wanted}, {}}, menu.get(), GetCurrentThreadId());
        const UINT id = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, 0, owner.get(), nullptr);
        const TMenuScriptOutcome outcome = driver.Finish();
        SetWindowLongPtrA(owner.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));

        const bool listed = id >= FirstId && id < FirstId + texts.size();
        const std::string chosen = listed ? texts[id - FirstId] : "(none, id " + std::to_string(id) + ")";
        EXPECT_EQ(outcome.Failure, "") << "the driver failed";
        EXPECT_TRUE(outcome.Chosen) << "the driver pressed no Enter";
        EXPECT_EQ(chosen, wanted) << "the menu returned another item than the driver was told to choose";
    }
}

}  // namespace
