#pragma once
// Drives an open popup menu from a second thread the way a person at the keyboard would:
// arrow keys until the wanted item is highlighted, Right to open a submenu, Enter to choose.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex::demo {

struct TMenuScript {
    std::vector<std::string> Levels;  // item texts, outermost first
    std::string ShotPath;             // screenshot while the last item is highlighted; may be empty
};

struct TMenuScriptOutcome {
    bool Chosen = false;
    std::string Failure;
    bool ScreenshotTaken = false;
};

// Starts the driver for the menu that `menuThread` is about to track: made on that thread, which
// joins it with Finish once the menu has closed.
class TMenuDriver {
public:
    TMenuDriver(TMenuScript script, HMENU menu, DWORD menuThread);
    ~TMenuDriver();
    TMenuDriver(const TMenuDriver&) = delete;
    TMenuDriver& operator=(const TMenuDriver&) = delete;

    TMenuScriptOutcome Finish();

private:
    static DWORD WINAPI Run(void* self);
    void Drive();
    HWND TopMenuWindow(int wantedCount) const;
    bool Highlight(HMENU menu, int position, bool opensHighlighted);
    void PressKey(WORD key);

    TMenuScript script_;
    HMENU menu_;
    DWORD menuThread_;
    TMenuScriptOutcome outcome_;
    HWND keyTarget_ = nullptr;
    HANDLE thread_ = nullptr;
    unique_any<null_handle_traits<HHOOK, UnhookWindowsHookEx>> mouseStill_;
    std::string highlightFailure_;  // what Highlight saw when it failed
};

}  // namespace jex::demo
