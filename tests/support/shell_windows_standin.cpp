#include "shell_windows_standin.h"

#include "jex_module.h"
#include "wide_text.h"

namespace jex::test {
namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring RegisteredServer() {
    wchar_t path[MAX_PATH * 2] = {};
    LONG size = sizeof path - sizeof(wchar_t);
    if (RegQueryValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{9BA05972-F6A8-11CF-A442-00A0C90A8F39}\\InprocServer32",
                       path, &size) != ERROR_SUCCESS)
        return L"";
    return path;
}

}  // namespace

TShellWindowsStandIn::TShellWindowsStandIn() {
    const std::string file = BinaryFolder() + "shellwindows.dll";
    // Never freed: the module's pool thread may still be inside it when the test ends.
    const HMODULE module = LoadLibraryA(file.c_str());
    if (!module) {
        problem_ = "the stand-in " + file + " does not load";
        return;
    }
    play_ = Export<TPlayShellWindowsFn>(module, "PlayShellWindows");
    use_ = Export<TShellWindowsUseFn>(module, "ShellWindowsUse");
    release_ = Export<TReleaseShellWindowsItemsFn>(module, "ReleaseShellWindowsItems");
    if (!play_ || !use_ || !release_) {
        problem_ = "the stand-in " + file + " lacks its exports";
        return;
    }
    wchar_t loaded[MAX_PATH * 2] = {};
    GetModuleFileNameW(module, loaded, MAX_PATH * 2);
    const std::wstring registered = RegisteredServer();
    if (lstrcmpiW(registered.c_str(), loaded) != 0)
        problem_ = "the prefix serves CLSID_ShellWindows from \"" + Utf8(registered) + "\", not from the stand-in \"" +
                   Utf8(loaded) + "\" (scripts/prefix-setup.d/shell-windows-standin.sh registers it)";
}

TShellWindowsStandIn::~TShellWindowsStandIn() {
    if (!play_) return;
    play_(nullptr, 0);
    release_();
}

bool TShellWindowsStandIn::Play(const std::vector<TStandInWindow>& windows) const {
    if (!play_) return false;
    std::vector<TPlayedWindow> played;
    for (const TStandInWindow& window : windows) played.push_back({window.Window, window.Folder.c_str(), window.ItemWait});
    return SUCCEEDED(play_(played.data(), static_cast<UINT>(played.size())));
}

TShellWindowsUse TShellWindowsStandIn::Use() const {
    TShellWindowsUse use = {};
    if (use_) use_(&use);
    return use;
}

void TShellWindowsStandIn::ReleaseItems() const {
    if (release_) release_();
}

}  // namespace jex::test
