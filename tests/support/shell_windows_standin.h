#pragma once
// The stand-in for the system's list of shell windows (tools/shellwindows), loaded into the
// test process, where the module's question finds it through the prefix's registration. Each
// test hands it the windows it plays; they are played until the stand-in object goes.
#include <windows.h>

#include <string>
#include <vector>

#include "shellwindows/played_windows.h"

namespace jex::test {

struct TStandInWindow {
    HWND Window = nullptr;
    std::wstring Folder;  // a path, or a parsing name of a virtual folder
    DWORD ItemWait = 0;   // milliseconds Item waits for it
};

class TShellWindowsStandIn {
public:
    TShellWindowsStandIn();
    // Plays no window and ends every wait.
    ~TShellWindowsStandIn();
    TShellWindowsStandIn(const TShellWindowsStandIn&) = delete;
    TShellWindowsStandIn& operator=(const TShellWindowsStandIn&) = delete;

    // Empty when the stand-in is loaded and is what the prefix serves for the class; otherwise
    // what is wrong.
    const std::string& problem() const noexcept { return problem_; }
    bool Play(const std::vector<TStandInWindow>& windows) const;
    TShellWindowsUse Use() const;
    void ReleaseItems() const;

private:
    std::string problem_;
    TPlayShellWindowsFn play_ = nullptr;
    TShellWindowsUseFn use_ = nullptr;
    TReleaseShellWindowsItemsFn release_ = nullptr;
};

// The parsing name of This PC, a folder without a file-system path.
inline constexpr wchar_t ThisPcFolder[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

}  // namespace jex::test
