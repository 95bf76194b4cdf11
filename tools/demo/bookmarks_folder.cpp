#include "bookmarks_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace jex::demo {
namespace {

std::string RegistryText(HKEY root, const std::string& key, const char* value) {
    unique_hkey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return {};
    char text[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    DWORD type = 0;
    if (RegQueryValueExA(opened.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return text;
}

std::string UrlOf(const std::string& path) {
    char url[1024] = "";
    GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof(url), path.c_str());
    return url;
}

}  // namespace

std::string InstalledBookmarksFolder() {
    std::string folder = RegistryText(HKEY_CURRENT_USER, "SOFTWARE\\Jex", "Install Folder");
    if (folder.empty()) return {};
    if (folder.back() != '\\') folder += '\\';
    return folder + "Bookmarks\\";
}

std::string RegisteredModulePath() {
    return RegistryText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + ClassIdText + "\\InprocServer32", nullptr);
}

std::string LinkTarget(const std::string& linkPath) {
    com_ptr<IShellLinkA> link;
    com_ptr<IPersistFile> file;
    wchar_t widePath[MAX_PATH + 1] = L"";
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH);
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
        FAILED(link.query_to(IID_IPersistFile, file)) || FAILED(file->Load(widePath, STGM_READ)))
        return {};
    char target[MAX_PATH + 1] = "";
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return {};
    return target;
}

std::vector<TBookmarkSpec> ListBookmarks(const std::string& folder) {
    std::vector<TBookmarkSpec> bookmarks;
    std::vector<std::string> groups;
    for (const char* extension : {".lnk", ".url"}) {
        WIN32_FIND_DATAA found = {};
        unique_find search(FindFirstFileA((folder + "*" + extension).c_str(), &found));
        if (!search) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string file = found.cFileName;
            TBookmarkSpec bookmark;
            bookmark.Name = file.substr(0, file.size() - 4);
            if (lstrcmpA(extension, ".lnk") == 0) {
                bookmark.Target = LinkTarget(folder + file);
                const DWORD attributes = GetFileAttributesA(bookmark.Target.c_str());
                bookmark.IsFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            } else {
                bookmark.Target = UrlOf(folder + file);
            }
            bookmarks.push_back(bookmark);
        } while (FindNextFileA(search.get(), &found));
    }
    std::sort(bookmarks.begin(), bookmarks.end(),
              [](const TBookmarkSpec& a, const TBookmarkSpec& b) { return lstrcmpiA(a.Name.c_str(), b.Name.c_str()) < 0; });
    WIN32_FIND_DATAA found = {};
    unique_find search(FindFirstFileA((folder + "*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") groups.push_back(name);
        } while (FindNextFileA(search.get(), &found));
    }
    std::sort(groups.begin(), groups.end(), [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    for (const std::string& group : groups) {
        for (TBookmarkSpec& inside : ListBookmarks(folder + group + "\\")) {
            inside.Group = group + "\\" + inside.Group;
            bookmarks.push_back(std::move(inside));
        }
    }
    return bookmarks;
}

// The shell may report a folder with other letter case or a final backslash.
bool SamePath(std::string a, std::string b) {
    while (a.size() > 3 && a.back() == '\\') a.pop_back();
    while (b.size() > 3 && b.back() == '\\') b.pop_back();
    return !a.empty() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

}  // namespace jex::demo
