#include "screenshot.h"

#include <windows.h>

#include <string>

namespace jex::demo {
namespace {

// Wine maps Z: to the Unix root in every prefix; wine_get_dos_file_name says so for certain.
std::string WindowsPath(const std::string& unixPath) {
    using TToDos = WCHAR*(CDECL*)(const char*);
    auto toDos = reinterpret_cast<TToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos) {
        if (WCHAR* wide = toDos(unixPath.c_str())) {
            char path[MAX_PATH * 2] = "";
            WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof(path), nullptr, nullptr);
            HeapFree(GetProcessHeap(), 0, wide);
            return path;
        }
    }
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

BOOL CALLBACK AddThreadWindow(HWND window, LPARAM param) {
    RECT bounds = {};
    if (IsWindowVisible(window) && GetWindowRect(window, &bounds)) {
        RECT& area = *reinterpret_cast<RECT*>(param);
        UnionRect(&area, &area, &bounds);
    }
    return TRUE;
}

}  // namespace

RECT WindowArea(HWND window) {
    RECT area = {};
    if (window) GetWindowRect(window, &area);
    return area;
}

RECT ThreadWindowsArea(DWORD thread) {
    RECT area = {};
    EnumThreadWindows(thread, AddThreadWindow, reinterpret_cast<LPARAM>(&area));
    return area;
}

bool TakeScreenshot(const std::string& unixPath, const RECT& area) {
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT crop = {};
    if (!IntersectRect(&crop, &area, &screen)) return false;
    const std::string partial = unixPath + ".part";
    const std::string finished = WindowsPath(unixPath);
    const std::string written = WindowsPath(partial);
    DeleteFileA(written.c_str());
    DeleteFileA(finished.c_str());
    // import writes its file progressively: it writes a side file, renamed here once its size
    // has stopped changing.
    const std::string geometry = std::to_string(crop.right - crop.left) + "x" + std::to_string(crop.bottom - crop.top) +
                                 "+" + std::to_string(crop.left) + "+" + std::to_string(crop.top);
    std::string command = "/usr/bin/import -window root -crop " + geometry + " +repage \"png:" + partial + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // For a Unix program Wine gives no process handle and leaves stack garbage for the thread's,
    // which may be the value of a handle of ours (this program's standard output was seen to go).
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }

    const DWORD deadline = GetTickCount() + 10000;
    DWORD lastSize = 0;
    int stableTurns = 0;
    while (static_cast<int>(deadline - GetTickCount()) > 0) {
        Sleep(100);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &data)) continue;
        if (data.nFileSizeLow == 0 || data.nFileSizeLow != lastSize) {
            lastSize = data.nFileSizeLow;
            stableTurns = 0;
            continue;
        }
        if (++stableTurns < 3) continue;
        if (MoveFileExA(written.c_str(), finished.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    }
    DeleteFileA(written.c_str());
    return false;
}

}  // namespace jex::demo
