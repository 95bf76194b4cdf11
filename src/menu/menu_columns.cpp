#include "menu/menu_columns.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "platform/unique_handle.h"

namespace jex {
namespace {

// The text height of a font selected into a device context like the screen's.
int TextHeight(HDC dc, const LOGFONTW& font) {
    const unique_hfont created(CreateFontIndirectW(&font));
    const select_object_guard selected(dc, created.get());
    TEXTMETRICW metrics = {};
    return created && selected.selected() && GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 0;
}

// Heights in pixels of one popup menu's items and frame, for the thread's menu font and metrics.
struct TItemHeights {
    int Item;
    int DefaultItem;
    int Separator;
    // The menu's frame above and below its items.
    int Frame;
};

// The parts of the visual style's MENU class that lay out a popup menu's items.
enum : int { MenuPopupCheck = 11, MenuPopupCheckBackground = 12, MenuPopupItem = 14, MenuPopupSeparator = 15 };

template <typename Function>
Function ProcedureOf(HMODULE module, const char* name) noexcept {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int Vertical(const MARGINS& margins) noexcept { return margins.cyTopHeight + margins.cyBottomHeight; }

// With a visual style, Windows draws its menus by the style's metrics: an item is as high as
// the taller of its text and its check background, plus the item's margins. The theme
// functions are taken from a uxtheme the host already has: a host without it draws its menus
// in the classic way, and so does Wine under any style.
bool MeasureThemedItems(HWND window, int textHeight, TItemHeights& heights) {
    const HMODULE uxtheme = GetModuleHandleW(L"uxtheme.dll");
    if (!uxtheme || GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return false;
    const auto open = ProcedureOf<decltype(&OpenThemeData)>(uxtheme, "OpenThemeData");
    const auto close = ProcedureOf<decltype(&CloseThemeData)>(uxtheme, "CloseThemeData");
    const auto partSize = ProcedureOf<decltype(&GetThemePartSize)>(uxtheme, "GetThemePartSize");
    const auto margins = ProcedureOf<decltype(&GetThemeMargins)>(uxtheme, "GetThemeMargins");
    if (!open || !close || !partSize || !margins) return false;
    const HTHEME theme = open(window, L"MENU");
    if (!theme) return false;
    SIZE check = {}, separator = {};
    MARGINS checkMargins = {}, checkBackgroundMargins = {}, itemMargins = {};
    const bool measured = SUCCEEDED(partSize(theme, nullptr, MenuPopupCheck, 0, nullptr, TS_TRUE, &check)) &&
                          SUCCEEDED(partSize(theme, nullptr, MenuPopupSeparator, 0, nullptr, TS_TRUE, &separator)) &&
                          SUCCEEDED(margins(theme, nullptr, MenuPopupCheck, 0, TMT_CONTENTMARGINS, nullptr, &checkMargins)) &&
                          SUCCEEDED(margins(theme, nullptr, MenuPopupCheckBackground, 0, TMT_CONTENTMARGINS, nullptr,
                                            &checkBackgroundMargins)) &&
                          SUCCEEDED(margins(theme, nullptr, MenuPopupItem, 0, TMT_CONTENTMARGINS, nullptr, &itemMargins));
    close(theme);
    if (!measured) return false;
    const int checkBackground = check.cy + Vertical(checkMargins) + Vertical(checkBackgroundMargins);
    heights.Item = std::max(heights.Item, std::max(checkBackground, textHeight) + Vertical(itemMargins));
    heights.DefaultItem = std::max(heights.DefaultItem, heights.Item);
    heights.Separator = separator.cy + Vertical(itemMargins);
    return true;
}

TItemHeights MeasureMenuItems(HWND window) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW bold = metrics.lfMenuFont;
    bold.lfWeight = std::min<LONG>(bold.lfWeight + 300, 1000);
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    const int text = TextHeight(dc.get(), metrics.lfMenuFont);
    const int boldText = TextHeight(dc.get(), bold);
    // The classic layout: a text item is its line and 2 pixels, at least the menu font's
    // character height and 4; the default item's text is drawn bold. The check-mark bitmaps
    // are drawn within the item.
    const int check = GetSystemMetrics(SM_CYMENUCHECK);
    TItemHeights heights;
    heights.Item = std::max(text + 4, check);
    heights.DefaultItem = std::max(boldText + 2, heights.Item);
    heights.Separator = GetSystemMetrics(SM_CYMENUSIZE) / 2;
    heights.Frame = 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    MeasureThemedItems(window, text, heights);
    return heights;
}

}  // namespace

TMenuColumns::TMenuColumns(HWND window) {
    const TItemHeights heights = MeasureMenuItems(window);
    itemHeight_ = heights.Item;
    defaultItemHeight_ = heights.DefaultItem;
    separatorHeight_ = heights.Separator;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    limit_ = monitor.rcWork.bottom - monitor.rcWork.top - heights.Frame;
}

bool TMenuColumns::StartsColumn(const TMenuEntry& entry) noexcept {
    const int height = entry.Kind == TEntryKind::Separator ? separatorHeight_
                       : entry.Default                     ? defaultItemHeight_
                                                           : itemHeight_;
    // A column holds at least one item, however small the screen.
    const bool starts = first_ || used_ + height > limit_;
    first_ = false;
    used_ = (starts ? 0 : used_) + height;
    return starts;
}

}  // namespace jex
