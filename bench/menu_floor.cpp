/*
 * Does by hand the work that a bookmarks menu is measured against, using plain file, menu and
 * shell-link calls. Three of the contenders start with the same recursive scan and differ in what
 * they then do with the shortcuts and targets; the bare menu touches no file. The caller does the
 * timing. The returned numbers mix bytes, entries and lengths and serve only to give the work a
 * result that is used.
 */
#include "menu_floor.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace bench {
namespace {

// Ignores case and expects an extension of four characters, dot included. The name must be longer
// than that, so a file called just ".lnk" does not match.
bool EndsWith(const std::wstring& name, const wchar_t* extension) {
    return name.size() > 4 && lstrcmpiW(name.c_str() + name.size() - 4, extension) == 0;
}

// One pass over the folder and one over each folder in it, as the module makes them: every
// entry, the shortcut files kept.
void ScanFolder(const std::wstring& folder, size_t& found, std::vector<std::wstring>& links) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW entry;
    {
        // The folder must end in a backslash, because the pattern is made by plain appending;
        // inner folders are given theirs below.
        const jex::unique_find find(FindFirstFileW((folder + L"*").c_str(), &entry));
        if (!find) return;
        do {
            const std::wstring name = entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Inner folders are only noted here and scanned after the block has closed the
                // find handle, so one search is open at a time. Following "." or ".." would make
                // the recursion go round in circles.
                if (name != L"." && name != L"..") folders.push_back(folder + name + L"\\");
            } else if (EndsWith(name, L".lnk")) {
                links.push_back(folder + name);
            } else if (EndsWith(name, L".url")) {
                // Counted but not collected, so these files are neither read nor resolved later.
                ++found;
            }
        } while (FindNextFileW(find.get(), &entry));
    }
    for (const std::wstring& inner : folders) ScanFolder(inner, found, links);
}

std::vector<std::wstring> ScanLinks(const std::wstring& folder, size_t& found) {
    std::vector<std::wstring> links;
    ScanFolder(folder, found, links);
    return links;
}

size_t ReadWhole(const std::wstring& path) {
    const jex::unique_file file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    LARGE_INTEGER size;
    // A file of more than 1,048,576 bytes is skipped and adds 0, which bounds the buffer below.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 20)) return 0;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return 0;
    return read;
}

size_t QueryTargets(const std::vector<std::wstring>& targets) {
    size_t folders = 0;
    for (const std::wstring& target : targets) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing target
        // would count as a folder.
        folders += attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    return folders;
}

size_t LoadAndResolve(const std::wstring& link) {
    jex::com_ptr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.put_void())))
        return 0;
    jex::com_ptr<IPersistFile> file;
    if (FAILED(shellLink.query_to(IID_IPersistFile, file)) || FAILED(file->Load(link.c_str(), STGM_READ))) return 0;
    // SLR_NO_UI keeps a link with a lost target from opening a dialog in the middle of a timing.
    // The path is asked for whatever the outcome.
    shellLink->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH);
    wchar_t target[MAX_PATH + 1] = L"";
    WIN32_FIND_DATAW data;
    shellLink->GetPath(target, MAX_PATH, &data, SLGP_RAWPATH);
    return lstrlenW(target);
}

}  // namespace

size_t PhysicalFloor(const TBookmarkFolder& bookmarks) {
    size_t found = 0;
    for (const std::wstring& link : ScanLinks(bookmarks.Folder, found)) found += ReadWhole(link);
    return found + QueryTargets(bookmarks.Targets);
}

size_t WarmFloor(const TBookmarkFolder& bookmarks) {
    size_t found = 0;
    const size_t links = ScanLinks(bookmarks.Folder, found).size();
    return found + links + QueryTargets(bookmarks.Targets);
}

size_t BareMenu(const TBookmarkFolder& bookmarks) {
    const jex::unique_hmenu host(CreatePopupMenu());
    // Held separately until the host takes it over, so the early returns destroy it together with
    // the groups already attached.
    jex::unique_hmenu items(CreatePopupMenu());
    if (!host || !items) return 0;
    const UINT count = static_cast<UINT>(bookmarks.Targets.size());
    std::vector<HMENU> groups;
    for (int group = 0; group < bookmarks.Groups; ++group) {
        jex::unique_hmenu popup(CreatePopupMenu());
        if (!popup || !InsertMenuW(items.get(), static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP,
                                   reinterpret_cast<UINT_PTR>(popup.get()), L"Group"))
            return 0;
        // The menu that holds it destroys it with itself.
        groups.push_back(popup.release());
    }
    for (UINT i = 0; i < count; ++i) {
        // Deals the bookmarks out in turn: with 50 groups, number 120 goes into group 20. Without
        // groups they go straight into the popup.
        HMENU into = groups.empty() ? items.get() : groups[i % groups.size()];
        InsertMenuW(into, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 100 + i, L"Bookmark");
    }
    InsertMenuW(items.get(), static_cast<UINT>(-1), MF_BYPOSITION | MF_SEPARATOR, 100 + count, nullptr);
    InsertMenuW(items.get(), static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 101 + count, L"Add current folder");
    // TRUE makes the number a position rather than a command id, so the default is the item just
    // appended.
    SetMenuDefaultItem(items.get(), static_cast<UINT>(GetMenuItemCount(items.get()) - 1), TRUE);
    if (!InsertMenuW(host.get(), 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(items.get()), L"Bookmarks")) return 0;
    // The host menu destroys it with itself.
    [[maybe_unused]] const HMENU attached = items.release();
    return static_cast<size_t>(GetMenuItemCount(host.get()));
}

size_t ShellLinkDesign(const TBookmarkFolder& bookmarks, int linkCalls) {
    size_t found = 0;
    // Each call creates, loads and resolves a new link object, so 10 shortcuts with 4 calls make
    // 40 of them.
    for (const std::wstring& link : ScanLinks(bookmarks.Folder, found))
        for (int call = 0; call < linkCalls; ++call) found += LoadAndResolve(link);
    return found;
}

}  // namespace bench
