#include "menu_script.h"

#include <vector>

#include "screenshot.h"
#include "window_search.h"

namespace jex::demo {
namespace {

constexpr DWORD StepTimeoutMs = 3000;

struct MenuWindows {
    DWORD thread;
    std::vector<HWND> shown;  // in z-order, the top one first
};

BOOL CALLBACK CollectMenuWindow(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<MenuWindows*>(param);
    if (ClassName(window) == "#32768" && IsWindowVisible(window) &&
        GetWindowThreadProcessId(window, nullptr) == windows->thread)
        windows->shown.push_back(window);
    return TRUE;
}

std::string ItemText(HMENU menu, int position) {
    char text[256] = "";
    GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

int FindItem(HMENU menu, const std::string& text) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (ItemText(menu, i) == text) return i;
    return -1;
}

bool Before(DWORD deadline) { return static_cast<int>(deadline - GetTickCount()) > 0; }

// The position of the menu's highlighted item, or -1.
int HighlightedItem(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_HILITE) return i;
    return -1;
}

}  // namespace

MenuDriver::MenuDriver(MenuScript script, HMENU menu, DWORD menuThread)
    : script_(std::move(script)), menu_(menu), menuThread_(menuThread) {
    thread_ = CreateThread(nullptr, 0, &MenuDriver::Run, this, 0, nullptr);
    if (!thread_) outcome_.failure = "could not start the menu driver";
}

MenuDriver::~MenuDriver() { Finish(); }

MenuScriptOutcome MenuDriver::Finish() {
    if (thread_) {
        // The menu loop runs on the caller's thread and has ended by now, so the driver only
        // has its last wait left.
        if (WaitForSingleObject(thread_, StepTimeoutMs * 4) != WAIT_OBJECT_0) outcome_.failure = "menu driver hung";
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return outcome_;
}

DWORD WINAPI MenuDriver::Run(void* self) {
    static_cast<MenuDriver*>(self)->Drive();
    return 0;
}

HWND MenuDriver::TopMenuWindow(int wantedCount) const {
    const DWORD deadline = GetTickCount() + StepTimeoutMs;
    do {
        MenuWindows windows{menuThread_, {}};
        EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
        if (static_cast<int>(windows.shown.size()) >= wantedCount) return windows.shown.back();
        Sleep(20);
    } while (Before(deadline));
    return nullptr;
}

// The menu loop reads every key message in its thread's queue, whatever window it is for.
void MenuDriver::PressKey(WORD key) {
    if (keyTarget_ && PostMessageA(keyTarget_, WM_KEYDOWN, key, 0)) {
        PostMessageA(keyTarget_, WM_KEYUP, key, 0);
        return;
    }
    PostThreadMessageA(menuThread_, WM_KEYDOWN, key, 0);
    PostThreadMessageA(menuThread_, WM_KEYUP, key, 0);
}

// One key at a time, each waited for until the highlight moves: a key still queued when the item
// is reached would move past it, and Enter would choose the next one. A submenu opened by a key
// highlights its first item by itself; that is waited for before the first key.
bool MenuDriver::Highlight(HMENU menu, int position, bool opensHighlighted) {
    const DWORD settled = GetTickCount() + StepTimeoutMs;
    while (opensHighlighted && HighlightedItem(menu) < 0 && Before(settled)) Sleep(20);
    const int count = GetMenuItemCount(menu);
    for (int presses = 0; presses <= count + 1; ++presses) {
        const int highlighted = HighlightedItem(menu);
        if (highlighted == position) return true;
        PressKey(VK_DOWN);
        const DWORD deadline = GetTickCount() + StepTimeoutMs;
        while (HighlightedItem(menu) == highlighted && Before(deadline)) Sleep(20);
    }
    return HighlightedItem(menu) == position;
}

void MenuDriver::Drive() {
    HMENU menu = menu_;
    for (std::size_t level = 0; level < script_.levels.size(); ++level) {
        const std::string& text = script_.levels[level];
        keyTarget_ = TopMenuWindow(static_cast<int>(level) + 1);
        if (!keyTarget_) {
            outcome_.failure = "menu level " + std::to_string(level + 1) + " did not open";
            break;
        }
        const int position = FindItem(menu, text);
        if (position < 0) {
            outcome_.failure = "no item \"" + text + "\" in the menu";
            break;
        }
        if (!Highlight(menu, position, level > 0)) {
            outcome_.failure = "could not highlight \"" + text + "\"";
            break;
        }
        if (level + 1 < script_.levels.size()) {
            menu = GetSubMenu(menu, position);
            if (!menu) {
                outcome_.failure = "\"" + text + "\" has no submenu";
                break;
            }
            PressKey(VK_RIGHT);
            continue;
        }
        if (!script_.shotPath.empty()) {
            // Wine's z-order has the open menus on top, but on the X screen the window of
            // explorer.exe can end up stacked over the first one. Raised again, the first level
            // first, they show as the z-order says.
            MenuWindows windows{menuThread_, {}};
            EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
            for (auto menu = windows.shown.rbegin(); menu != windows.shown.rend(); ++menu)
                SetWindowPos(*menu, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            Sleep(150);  // let the highlight be drawn
            outcome_.screenshotTaken = TakeScreenshot(script_.shotPath, ThreadWindowsArea(menuThread_));
        }
        PressKey(VK_RETURN);
        outcome_.chosen = true;
        return;
    }
    for (std::size_t i = 0; i <= script_.levels.size(); ++i) PressKey(VK_ESCAPE);
}

}  // namespace jex::demo
