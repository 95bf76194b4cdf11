#include "temp_folder.h"

#include <windows.h>

#include <cstdio>

#include "bookmark_files.h"
#include "platform/unique_handle.h"
#include "wide_text.h"

namespace jex::test {

TTempFolder::TTempFolder() {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH) return;
    // A name of eight characters is its own short name. Wine makes the short name of a longer
    // one from its first four characters and a 15-bit hash, which siblings may share; the short
    // form of a path through the folder could then lead into another test's folder.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 0x1000; ++attempt) {
        char name[9] = {};
        std::snprintf(name, sizeof name, "JX%06lX", ((GetCurrentProcessId() << 12) + ++counter) & 0xFFFFFFul);
        const std::string candidate = temp + std::string(name);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate + "\\";
            return;
        }
    }
}

TTempFolder::~TTempFolder() {
    if (path_.empty()) return;
    // The process's current folder is held open and cannot be removed: a test that moved into
    // the folder is moved out.
    char current[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    const std::string within = std::string(current) + "\\";
    if (length > 0 && length <= MAX_PATH && within.size() >= path_.size() &&
        lstrcmpiA(within.substr(0, path_.size()).c_str(), path_.c_str()) == 0) {
        SetCurrentDirectoryA((path_ + "..").c_str());
    }
    RemoveFolderTree(path_.substr(0, path_.size() - 1));
}

std::string TTempFolder::MakeFolder(const std::string& relative) const {
    const std::string folder = path_ + relative;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string TTempFolder::MakeFile(const std::string& relative, const std::string& bytes) const {
    const std::string file = path_ + relative;
    WriteFileBytes(file, bytes);
    return file;
}

namespace {

// Wide and verbatim, so entries whose names the ANSI code page cannot hold, and device names
// such as "aux.lnk", are removed too.
void RemoveVerbatimTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (find) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A linked folder is unlinked, never entered.
            const bool descend = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (descend) {
                RemoveVerbatimTree(child);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(child.c_str());
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.get(), &entry));
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

void RemoveFolderTree(const std::string& folder) { RemoveFolderTree(Widen(folder)); }

void RemoveFolderTree(const std::wstring& folder) {
    if (!folder.empty()) RemoveVerbatimTree(Verbatim(folder));
}

}  // namespace jex::test
