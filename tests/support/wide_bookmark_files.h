#pragma once
// Bookmark files named and aimed in UTF-16: names and targets outside the ANSI code page,
// names that Windows takes for devices ("aux.lnk") and paths past MAX_PATH. Every path is
// used in its \\?\ form.
#include <string>

namespace jex::test {

// Saves a shell link to target at linkPath through IShellLinkW and IPersistFile.
bool MakeShellLink(const std::wstring& target, const std::wstring& linkPath);
// Creates or replaces a file with exactly these bytes.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Creates a folder; true when it is there afterwards.
bool MakeFolder(const std::wstring& path);
bool PathExists(const std::wstring& path);

}  // namespace jex::test
