#include "store/shortcut_files.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "store/install_folder.h"

namespace jex {

namespace {

std::wstring WidenAnsi(const std::string& text) {
    const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), count) != count) return {};
    wide.resize(static_cast<size_t>(count) - 1);
    return wide;
}

uint32_t LittleEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Wine's shell-link object takes a short read of the item list as success and then walks
// the uninitialised rest until it faults, inside the host. The link's envelope is checked
// before the object sees it: the header, and an item list that is whole and terminated.
// The target itself is still read only by the object.
bool ReadExactly(HANDLE file, unsigned char* buffer, DWORD count) {
    DWORD done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, count - done, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

bool ShellLinkEnvelopeIsWhole(const std::string& path) {
    constexpr DWORD HeaderSize = 0x4C;
    constexpr DWORD HasLinkTargetIdList = 0x01;
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    const unique_file file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    unsigned char header[HeaderSize + 2];
    if (!ReadExactly(file.get(), header, HeaderSize)) return false;
    if (LittleEndian(header, 4) != HeaderSize || memcmp(header + 4, shellLinkClsid, sizeof shellLinkClsid) != 0)
        return false;
    if ((LittleEndian(header + 20, 4) & HasLinkTargetIdList) == 0) return true;
    if (!ReadExactly(file.get(), header + HeaderSize, 2)) return false;
    const DWORD listSize = LittleEndian(header + HeaderSize, 2);
    std::unique_ptr<unsigned char[]> list(new (std::nothrow) unsigned char[listSize + 1]);
    if (!list || !ReadExactly(file.get(), list.get(), listSize)) return false;
    for (DWORD at = 0; at + 2 <= listSize;) {
        const DWORD itemSize = LittleEndian(list.get() + at, 2);
        if (itemSize == 0) return true;
        if (itemSize < 2) return false;
        at += itemSize;
    }
    return false;
}

}  // namespace

std::string ResolveShortcut(const std::string& path) {
    if (!ShellLinkEnvelopeIsWhole(path)) return {};
    com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return {};
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return {};
    // A missing file or one that is not a shell link leaves the object empty: GetPath then
    // gives nothing.
    file->Load(WidenAnsi(path).c_str(), STGM_READ);
    link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH);
    char target[PathBufferSize] = {};
    WIN32_FIND_DATAA data;
    // One character short of the buffer, so the last NUL survives a system that fills the
    // whole count without terminating.
    link->GetPath(target, PathBufferSize - 1, &data, SLGP_RAWPATH);
    return target;
}

std::string ReadInternetShortcut(const std::string& path) {
    try {
        const unique_file file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return {};
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.get(), &size)) return {};
        // Never more than the size at opening: a file that keeps growing cannot hold the read.
        LONGLONG remaining = size.QuadPart;
        InternetShortcutParser parser;
        char chunk[16384];
        while (remaining > 0) {
            const DWORD wanted = static_cast<DWORD>(remaining < LONGLONG{sizeof chunk} ? remaining : LONGLONG{sizeof chunk});
            DWORD read = 0;
            if (!ReadFile(file.get(), chunk, wanted, &read, nullptr)) return {};
            if (read == 0) break;
            remaining -= read;
            if (!parser.Feed(std::string_view(chunk, read))) break;
        }
        return parser.Result();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    WIN32_FIND_DATAA entry;
    const unique_find find(FindFirstFileA(path.c_str(), &entry));
    return find && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TBookmarkKind ClassifyBookmark(const std::string& name) {
    // Without an installed store, a name would be looked up in the host's current directory.
    if (!BookmarksFolderIsUsable()) return bkMissing;
    const std::string base = work::BookmarksFolder + name;
    if (FileExists(base + ".lnk")) {
        const std::string target = ResolveShortcut(base + ".lnk");
        const bool folder = FolderExists(target);
        // FindFirstFileA on a name without wildcards finds this folder or nothing, never a
        // file: the folder's attributes settle the file test too, at a fraction of its cost.
        if (folder && target.find_first_of("*?") == std::string::npos) return bkFolder;
        if (FileExists(target)) return bkFile;
        return folder ? bkFolder : bkMissing;
    }
    if (FileExists(base + ".url")) return bkInternet;
    return bkMissing;
}

std::string ShortPath(const std::string& path) {
    char buffer[256] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, 255);
    if (length == 0 || length > 255) return path;
    return buffer;
}

namespace {

std::vector<std::string_view> SplitAtBackslashes(std::string_view path) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool SameIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(left[i]) != lower(right[i])) return false;
    }
    return true;
}

bool IsDriveComponent(std::string_view part) { return part.size() == 2 && IsCharAlphaA(part[0]) && part[1] == ':'; }

// In a double-byte code page a backslash byte may be the second half of a character.
bool BackslashBytesAreSeparators() {
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

}  // namespace

bool ShortFormsSurelyDiffer(const std::string& path, const std::string& shortForm, const std::string& longForm,
                            ShortFormLookup* last) {
    // A short form keeps every backslash and puts, in place of each component, its short name,
    // its long name or the component as given (and a failure gives the path unchanged). Forms
    // with other separators, wildcards, relative steps or no drive are left to ShortPath.
    if (path.find_first_of("/*?") != std::string::npos || shortForm.find('/') != std::string::npos ||
        !BackslashBytesAreSeparators())
        return false;
    const std::vector<std::string_view> parts = SplitAtBackslashes(path);
    const std::vector<std::string_view> shortParts = SplitAtBackslashes(shortForm);
    if (!IsDriveComponent(parts[0])) return false;
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i].empty() || parts[i] == "." || parts[i] == "..") return false;
    }
    if (parts.size() != shortParts.size()) return true;
    if (!SameIgnoringAsciiCase(parts[0], shortParts[0])) return false;
    // The component looked at is the first where the path leaves the long form: the ones
    // before it most likely name the same folders.
    const std::vector<std::string_view> longParts = SplitAtBackslashes(longForm);
    const std::vector<std::string_view>& guide = longParts.size() == parts.size() ? longParts : shortParts;
    size_t differing = 1;
    while (differing < parts.size() && SameIgnoringAsciiCase(parts[differing], guide[differing])) ++differing;
    if (differing + 1 >= parts.size()) return false;
    // The one entry that component names: none of its names can stand there in the short form.
    const size_t prefixLength = static_cast<size_t>(parts[differing].data() - path.data()) + parts[differing].size();
    ShortFormLookup here;
    ShortFormLookup& lookup = last ? *last : here;
    if (!last || lookup.path.compare(0, std::string::npos, path, 0, prefixLength) != 0) {
        lookup = {path.substr(0, prefixLength), false, {}, {}};
        WIN32_FIND_DATAA entry;
        const unique_find find(FindFirstFileA(lookup.path.c_str(), &entry));
        if (find) lookup = {lookup.path, true, entry.cFileName, entry.cAlternateFileName};
    }
    if (!lookup.found) return false;
    const std::string_view wanted = shortParts[differing];
    return !SameIgnoringAsciiCase(lookup.longName, wanted) && !SameIgnoringAsciiCase(lookup.shortName, wanted) &&
           !SameIgnoringAsciiCase(parts[differing], wanted);
}

std::string FirstCdRomDrive() {
    constexpr DWORD ListSize = 129;
    char drives[ListSize] = {};
    const DWORD length = GetLogicalDriveStringsA(ListSize, drives);
    // A list that did not fit is not in the buffer at all.
    if (length == 0 || length >= ListSize) return {};
    for (DWORD at = 0; at + 3 < ListSize && drives[at] != '\0'; at += 4) {
        if (GetDriveTypeA(&drives[at]) == DRIVE_CDROM) return std::string(&drives[at], 3);
    }
    return {};
}

}  // namespace jex
