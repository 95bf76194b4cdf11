/*
 * Makes and reads back the files that tests work on: shell links, internet shortcuts, plain files
 * and folders; it also swaps the shared bookmarks folder for the length of a scope. A link is made
 * either through the system's shell-link object, which needs COM initialized on the calling
 * thread, or from bytes laid out by hand and written like any other file. The wide overloads pass
 * the paths of files they open, save or look up through LiteralPath; the narrow ones do not.
 * Failures come back as false or an empty string, so the caller has to check them.
 */
#include "bookmark_files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "wide_text.h"

namespace jex::test {

namespace {

// Writes in pieces of at most 1 MiB, so each length fits a DWORD; 2.5 MiB takes at least three
// calls. A call that succeeds but writes nothing counts as a failure, as the loop would otherwise
// never end. Empty input succeeds without a write.
bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
        written += done;
    }
    return true;
}

// A read error ends the loop just as the end of the file does, so the caller gets what was read up
// to then.
std::string ReadAll(HANDLE file) {
    std::string bytes;
    char chunk[65536];
    DWORD done = 0;
    while (ReadFile(file, chunk, sizeof chunk, &done, nullptr) && done > 0) bytes.append(chunk, done);
    return bytes;
}

// Appends the value low byte first, as the link format wants it: 0x4C becomes 4C 00 00 00.
void PutDword(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The target is stored as given, without a look at the file system, so a link can name what was
// never there. The oracle's tests overwrite fields at fixed offsets in this layout, so a change
// here must be carried over to them.
std::string RawShellLinkBytes(const std::string& target) {
    // Shell link header, then a link information block with a local base path; no item
    // list, no strings, no extra data.
    std::string bytes;
    PutDword(bytes, 0x4C);
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    // The length is passed explicitly because the class id contains zero bytes, which would end a
    // C string early.
    bytes.append(reinterpret_cast<const char*>(shellLinkClsid), sizeof shellLinkClsid);
    PutDword(bytes, 0x02);  // HasLinkInfo
    PutDword(bytes, FILE_ATTRIBUTE_ARCHIVE);
    bytes.append(24, '\0');  // three file times
    PutDword(bytes, 0);      // file size
    PutDword(bytes, 0);      // icon index
    PutDword(bytes, SW_SHOWNORMAL);
    bytes.append(2 + 2 + 4 + 4, '\0');  // hot key and reserved

    // The information header is seven 32-bit fields, 28 bytes; the volume block is four such
    // fields and the empty label's NUL, 17 bytes. For the 4-character target "C:\a" the path
    // starts at 45, the suffix at 45 + 4 + 1 = 50, and the information is 51 bytes long.
    constexpr uint32_t infoHeaderSize = 0x1C;
    constexpr uint32_t volumeSize = 0x11;
    const uint32_t localPathOffset = infoHeaderSize + volumeSize;
    const uint32_t suffixOffset = localPathOffset + static_cast<uint32_t>(target.size()) + 1;
    const uint32_t infoSize = suffixOffset + 1;
    PutDword(bytes, infoSize);
    PutDword(bytes, infoHeaderSize);
    PutDword(bytes, 0x01);  // VolumeIDAndLocalBasePath
    // The volume block comes straight after the header, so its offset equals the header's size.
    PutDword(bytes, infoHeaderSize);
    PutDword(bytes, localPathOffset);
    PutDword(bytes, 0);  // no network location
    PutDword(bytes, suffixOffset);
    PutDword(bytes, volumeSize);
    // The drive type is fixed whatever the target names, even for a network path.
    PutDword(bytes, DRIVE_FIXED);
    PutDword(bytes, 0);     // serial number
    PutDword(bytes, 0x10);  // label offset
    bytes.push_back('\0');  // empty label
    bytes += target;
    bytes.push_back('\0');
    bytes.push_back('\0');  // empty common path suffix
    PutDword(bytes, 0);     // terminal block
    return bytes;
}

}  // namespace

bool MakeShellLink(const std::string& target, const std::string& linkPath, const std::string& arguments) {
    com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return false;
    if (FAILED(link->SetPath(target.c_str()))) return false;
    // SetArguments is left out for empty arguments, so such a link is saved without any.
    if (!arguments.empty() && FAILED(link->SetArguments(arguments.c_str()))) return false;
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return false;
    return SUCCEEDED(file->Save(Widen(linkPath).c_str(), TRUE));
}

bool MakeRawShellLink(const std::string& target, const std::string& linkPath) {
    return WriteFileBytes(linkPath, RawShellLinkBytes(target));
}

bool WriteInternetShortcut(const std::string& path, const std::string& url) {
    return WriteFileBytes(path, "[InternetShortcut]\r\nURL=" + url + "\r\n\r\n");
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // An existing file is replaced, and the open fails while anyone else holds the file, as
    // nothing is shared. If a write fails midway, the part already written stays on disk.
    const unique_file file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.get(), bytes);
}

// A file that cannot be opened and an empty one both give an empty string; PathExists tells them
// apart.
std::string ReadFileBytes(const std::string& path) {
    const unique_file file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? ReadAll(file.get()) : std::string();
}

// True for files and folders alike. Any error counts as absent, including a drive or server that
// does not answer.
bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeShellLink(const std::wstring& target, const std::wstring& linkPath) {
    com_ptr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return false;
    // The target is set as given, so the link stores its ordinary form; only the link's own path
    // goes through LiteralPath.
    if (FAILED(link->SetPath(target.c_str()))) return false;
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return false;
    return SUCCEEDED(file->Save(LiteralPath(linkPath).c_str(), TRUE));
}

// The target stays narrow because the local base path holds single-byte text; a caller with a wide
// target converts it first.
bool MakeRawShellLink(const std::string& target, const std::wstring& linkPath) {
    return WriteFileBytes(linkPath, RawShellLinkBytes(target));
}

bool WriteInternetShortcut(const std::wstring& path, const std::string& url) {
    return WriteFileBytes(path, "[InternetShortcut]\r\nURL=" + url + "\r\n\r\n");
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const unique_file file(
        CreateFileW(LiteralPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.get(), bytes);
}

std::string ReadFileBytes(const std::wstring& path) {
    const unique_file file(CreateFileW(LiteralPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? ReadAll(file.get()) : std::string();
}

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(LiteralPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolder(const std::wstring& path) {
    const std::wstring literal = LiteralPath(path);
    // The result is not looked at because a folder that already exists is fine too; the attributes
    // decide. A file of that name gives false, and so does a missing parent, as only the last
    // level is created.
    CreateDirectoryW(literal.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(literal.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The old value is copied before the body replaces it, and the destructor puts it back, so nested
// scopes unwind correctly if they end in reverse order.
TScopedBookmarksFolder::TScopedBookmarksFolder(const std::string& folder) : saved_(shared::BookmarksFolder) {
    shared::BookmarksFolder = Widen(folder);
}

TScopedBookmarksFolder::~TScopedBookmarksFolder() { shared::BookmarksFolder = saved_; }

}  // namespace jex::test
