#pragma once
// The folders the session's user works in: shortcuts in the user's Recent folder, as Windows
// leaves them when files and folders are opened, and the stand-in for the system's list of
// shell windows (tools/shellwindows), which Wine does not fill, playing the explorer window.
#include <windows.h>

#include <string>
#include <vector>

#include "tools/shellwindows/played_windows.h"

namespace jex::demo {

// A shortcut in the Recent folder to each target, the first the newest; false when one could
// not be made.
bool AddRecentShortcuts(const std::vector<std::string>& targets);

class TPlayedShellWindows {
public:
    // Loads the stand-in from the session's own folder; the prefix serves the class from there.
    TPlayedShellWindows();
    // Plays no window any more.
    ~TPlayedShellWindows();
    TPlayedShellWindows(const TPlayedShellWindows&) = delete;
    TPlayedShellWindows& operator=(const TPlayedShellWindows&) = delete;

    // One window and the folder its view shows, in place of what was played before.
    bool Play(HWND window, const std::string& folder);

private:
    TPlayShellWindowsFn play_ = nullptr;
};

}  // namespace jex::demo
