#include "working_folders.h"

#include <objbase.h>
#include <shlobj.h>

#include "platform/com_ptr.h"
#include "platform/item_list.h"
#include "platform/unique_handle.h"

namespace jex::demo {
namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                                        static_cast<int>(wide.size()))));
    return wide;
}

bool SaveLink(const std::string& target, const std::wstring& path, const FILETIME& written) {
    com_ptr<IShellLinkA> link;
    com_ptr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
        FAILED(link->SetPath(target.c_str())) || FAILED(link.query_to(IID_IPersistFile, file)) ||
        FAILED(file->Save(path.c_str(), TRUE)))
        return false;
    const unique_file saved(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return saved && SetFileTime(saved.get(), &written, nullptr, &written);
}

}  // namespace

bool AddRecentShortcuts(const std::vector<std::string>& targets) {
    unique_task_text folder;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Recent, 0, nullptr, folder.put())) || !folder) return false;
    const std::wstring recent = std::wstring(folder.get()) + L"\\";
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER written{{now.dwLowDateTime, now.dwHighDateTime}};
    for (const std::string& target : targets) {
        // An hour older each.
        written.QuadPart -= 3600ULL * 10000000;
        const FILETIME time = {written.LowPart, written.HighPart};
        const std::string name = target.substr(target.find_last_of('\\') + 1);
        if (!SaveLink(target, recent + Wide(name) + L".lnk", time)) return false;
    }
    return true;
}

TPlayedShellWindows::TPlayedShellWindows() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    file = file.substr(0, file.find_last_of('\\') + 1) + "shellwindows.dll";
    // Never freed: the module's question may still be inside it when the session ends.
    if (const HMODULE standIn = LoadLibraryA(file.c_str()))
        play_ = reinterpret_cast<TPlayShellWindowsFn>(reinterpret_cast<void*>(GetProcAddress(standIn, "PlayShellWindows")));
}

TPlayedShellWindows::~TPlayedShellWindows() {
    if (play_) play_(nullptr, 0);
}

bool TPlayedShellWindows::Play(HWND window, const std::string& folder) {
    if (!play_) return false;
    const std::wstring path = Wide(folder);
    const TPlayedWindow played = {window, path.c_str(), 0};
    return SUCCEEDED(play_(&played, 1));
}

}  // namespace jex::demo
