#include "wide_bookmark_files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

namespace jex::test {

bool MakeShellLink(const std::wstring& target, const std::wstring& linkPath) {
    com_ptr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return false;
    if (FAILED(link->SetPath(target.c_str()))) return false;
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return false;
    return SUCCEEDED(file->Save(LiteralPath(linkPath).c_str(), TRUE));
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const unique_file file(
        CreateFileW(LiteralPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
        DWORD done = 0;
        if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
        written += done;
    }
    return true;
}

bool MakeFolder(const std::wstring& path) {
    const std::wstring literal = LiteralPath(path);
    CreateDirectoryW(literal.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(literal.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(LiteralPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace jex::test
