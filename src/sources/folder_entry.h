#pragma once
// A folder that a section of the menu offers: where it is and what the shell calls it.
#include <string>
#include <vector>

namespace jex {

struct TFolderEntry {
    std::wstring Path;
    std::wstring DisplayName;
};
using TFolderList = std::vector<TFolderEntry>;
using TFolderPaths = std::vector<std::wstring>;

// The shell's name of a folder ("Documents", "Local Disk (C:)"), kept a minute; the path itself
// when the shell gives none.
std::wstring FolderDisplayName(const std::wstring& folder);
// Forgets the kept names (at shutdown, and for tests).
void ForgetFolderDisplayNames() noexcept;

// True when paths holds folder, compared as the file system compares names, a trailing
// backslash aside.
bool HoldsFolder(const TFolderPaths& paths, const std::wstring& folder);
bool HoldsFolder(const TFolderList& list, const std::wstring& folder);

}  // namespace jex
