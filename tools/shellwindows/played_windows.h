#pragma once
// The test stand-in for the system's list of shell windows (CLSID_ShellWindows, which Explorer's
// process answers on Windows). The tests and the demo load shellwindows.dll themselves and hand
// it the windows it plays: each a real window, the folder its view shows, and how long the
// list's Item waits before it answers for it.
#include <windows.h>
#include <objbase.h>

struct TPlayedWindow {
    HWND Window;
    // A path, or a parsing name of a virtual folder ("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}").
    const wchar_t* Folder;
    // Milliseconds that Item waits for this window, unless the waits are released first.
    DWORD ItemWait;
};

// What the stand-in has seen since it was loaded.
struct TShellWindowsUse {
    LONG ListsCreated;
    LONG ItemCalls;
    // Calls of Item waiting now.
    LONG ItemsWaiting;
    // The thread that made the last list, and its apartment then.
    DWORD LastThread;
    APTTYPE LastApartment;
    // Calls into a list or a window from another thread than the one that made it.
    LONG ForeignCalls;
};

// The stand-in's exports, as GetProcAddress names them. PlayShellWindows: the windows played
// from now on (copied), in place of the earlier ones; a waiting Item goes on waiting.
// ShellWindowsUse: what it has seen. ReleaseShellWindowsItems: ends every wait and lets later
// calls of Item pass without one, until the next PlayShellWindows.
using TPlayShellWindowsFn = HRESULT(WINAPI*)(const TPlayedWindow* windows, UINT count);
using TShellWindowsUseFn = void(WINAPI*)(TShellWindowsUse* use);
using TReleaseShellWindowsItemsFn = void(WINAPI*)();
