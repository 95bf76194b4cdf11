#include "menu_script.h"

#include <vector>

#include "screenshot.h"
#include "window_search.h"

namespace jex::demo {
namespace {

constexpr DWORD StepTimeoutMs = 3000;

struct TMenuWindows {
    DWORD Thread;
    std::vector<HWND> Shown;  // in z-order, the top one first
};

BOOL CALLBACK CollectMenuWindow(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<TMenuWindows*>(param);
    if (ClassName(window) == "#32768" && IsWindowVisible(window) &&
        GetWindowThreadProcessId(window, nullptr) == windows->Thread)
        windows->Shown.push_back(window);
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

// The highlighted item once it has moved off `from` onto an item, or -1 when it has not by the
// deadline. The menu loop takes the highlight off the old item, draws that item and only then
// puts it on the new one: a read in between sees no item highlighted, which is no step done.
int SettledHighlight(HMENU menu, int from) {
    const DWORD deadline = GetTickCount() + StepTimeoutMs;
    for (;;) {
        const int highlighted = HighlightedItem(menu);
        if (highlighted >= 0 && highlighted != from) return highlighted;
        if (!Before(deadline)) return -1;
        Sleep(20);
    }
}

bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// The menu loop passes every message through this before it acts on it, and drops the ones it
// is told to. A mouse message moves the highlight too: one for the cursor over the menu but on
// no item takes the highlight off, so a late one (such as the move to where the menu was opened,
// delivered after the menu has opened on a busy machine) would undo a key's step. The keys alone
// move the highlight, as for a person whose hand is off the mouse.
LRESULT CALLBACK KeepMouseStill(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_MENU && IsMouseMessage(reinterpret_cast<const MSG*>(lParam)->message)) return TRUE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What the driver saw when a step failed: the menu's items, the highlight, the menus still
// shown and who has the foreground.
std::string DescribeMenu(HMENU menu, DWORD menuThread) {
    std::string text = "items:";
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // A submenu's item gives its item count in the high byte.
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        if (state & MF_POPUP) state &= 0xFF;
        text += i ? ", " : " ";
        if (state & MF_SEPARATOR) {
            text += "-";
            continue;
        }
        text += '"';
        text += ItemText(menu, i);
        text += state & MF_HILITE ? "\" (highlighted)" : "\"";
    }
    TMenuWindows windows{menuThread, {}};
    EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
    text += "; menus shown: " + std::to_string(windows.Shown.size()) + "; foreground: ";
    HWND foreground = GetForegroundWindow();
    if (!foreground) return text + "none";
    text += ClassName(foreground);
    text += " \"";
    text += WindowTitle(foreground);
    text += '"';
    if (GetWindowThreadProcessId(foreground, nullptr) == menuThread) text += " (the menu's thread)";
    return text;
}

}  // namespace

TMenuDriver::TMenuDriver(TMenuScript script, HMENU menu, DWORD menuThread)
    : script_(std::move(script)), menu_(menu), menuThread_(menuThread),
      mouseStill_(SetWindowsHookExA(WH_MSGFILTER, KeepMouseStill, nullptr, menuThread)) {
    thread_ = CreateThread(nullptr, 0, &TMenuDriver::Run, this, 0, nullptr);
    if (!thread_) outcome_.Failure = "could not start the menu driver";
}

TMenuDriver::~TMenuDriver() { Finish(); }

TMenuScriptOutcome TMenuDriver::Finish() {
    if (thread_) {
        // The menu loop runs on the caller's thread and has ended by now, so the driver only
        // has its last wait left.
        if (WaitForSingleObject(thread_, StepTimeoutMs * 4) != WAIT_OBJECT_0) outcome_.Failure = "menu driver hung";
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    mouseStill_.reset();
    return outcome_;
}

DWORD WINAPI TMenuDriver::Run(void* self) {
    static_cast<TMenuDriver*>(self)->Drive();
    return 0;
}

HWND TMenuDriver::TopMenuWindow(int wantedCount) const {
    const DWORD deadline = GetTickCount() + StepTimeoutMs;
    do {
        TMenuWindows windows{menuThread_, {}};
        EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
        if (static_cast<int>(windows.Shown.size()) >= wantedCount) return windows.Shown.back();
        Sleep(20);
    } while (Before(deadline));
    return nullptr;
}

// The menu loop reads every key message in its thread's queue, whatever window it is for.
void TMenuDriver::PressKey(WORD key) {
    if (keyTarget_ && PostMessageA(keyTarget_, WM_KEYDOWN, key, 0)) {
        PostMessageA(keyTarget_, WM_KEYUP, key, 0);
        return;
    }
    PostThreadMessageA(menuThread_, WM_KEYDOWN, key, 0);
    PostThreadMessageA(menuThread_, WM_KEYUP, key, 0);
}

// One key at a time, each waited for until the highlight has settled on the next item: a key
// still queued when the item is reached would move past it, and Enter would choose the next one.
// A submenu opened by a key highlights its first item by itself; that is waited for first.
bool TMenuDriver::Highlight(HMENU menu, int position, bool opensHighlighted) {
    const DWORD started = GetTickCount();
    int highlighted = opensHighlighted ? SettledHighlight(menu, -1) : HighlightedItem(menu);
    const int count = GetMenuItemCount(menu);
    int presses = 0;
    while (highlighted != position && presses < count) {
        PressKey(VK_DOWN);
        ++presses;
        const int next = SettledHighlight(menu, highlighted);
        if (next < 0) break;
        highlighted = next;
    }
    if (highlighted == position) return true;
    const DWORD took = GetTickCount() - started;
    highlightFailure_ = "after " + std::to_string(presses) + " key presses in " + std::to_string(took) + " ms; " +
                        DescribeMenu(menu, menuThread_);
    return false;
}

void TMenuDriver::Drive() {
    HMENU menu = menu_;
    for (std::size_t level = 0; level < script_.Levels.size(); ++level) {
        const std::string& text = script_.Levels[level];
        keyTarget_ = TopMenuWindow(static_cast<int>(level) + 1);
        if (!keyTarget_) {
            outcome_.Failure = "menu level " + std::to_string(level + 1) + " did not open";
            break;
        }
        const int position = FindItem(menu, text);
        if (position < 0) {
            outcome_.Failure = "no item \"" + text + "\" in the menu";
            break;
        }
        if (!Highlight(menu, position, level > 0)) {
            outcome_.Failure = "could not highlight \"" + text + "\" (" + highlightFailure_ + ")";
            break;
        }
        if (level + 1 < script_.Levels.size()) {
            menu = GetSubMenu(menu, position);
            if (!menu) {
                outcome_.Failure = "\"" + text + "\" has no submenu";
                break;
            }
            PressKey(VK_RIGHT);
            continue;
        }
        if (!script_.ShotPath.empty()) {
            // Wine's z-order has the open menus on top, but on the X screen the window of
            // explorer.exe can end up stacked over the first one. Raised again, the first level
            // first, they show as the z-order says.
            TMenuWindows windows{menuThread_, {}};
            EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
            for (auto menu = windows.Shown.rbegin(); menu != windows.Shown.rend(); ++menu)
                SetWindowPos(*menu, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            Sleep(150);  // let the highlight be drawn
            outcome_.ScreenshotTaken = TakeScreenshot(script_.ShotPath, ThreadWindowsArea(menuThread_));
        }
        PressKey(VK_RETURN);
        outcome_.Chosen = true;
        return;
    }
    for (std::size_t i = 0; i <= script_.Levels.size(); ++i) PressKey(VK_ESCAPE);
}

}  // namespace jex::demo
