#pragma once
// Real bookmark files for tests: shell links saved by the system's shell-link object,
// internet shortcuts, raw bytes, and a scoped bookmarks folder.
#include <string>

namespace jex::test {

// Saves a shell link to target (with these arguments) at linkPath through IShellLinkA and
// IPersistFile.
bool MakeShellLink(const std::string& target, const std::string& linkPath, const std::string& arguments = {});
// Writes a shell link file by hand whose stored path is target, byte for byte (for targets
// that SetPath would change: environment-variable references, paths over MAX_PATH).
bool MakeRawShellLink(const std::string& target, const std::string& linkPath);
// Writes the accepted three-line form: "[InternetShortcut]", "URL=" + url, an empty line.
bool WriteInternetShortcut(const std::string& path, const std::string& url);
// Creates or replaces a file with exactly these bytes.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The whole content of a file, or empty.
std::string ReadFileBytes(const std::string& path);
bool PathExists(const std::string& path);

// The same for wide paths (names outside the ANSI code page, \\?\ paths); a link is saved
// through IShellLinkW.
bool MakeShellLink(const std::wstring& target, const std::wstring& linkPath);
bool MakeRawShellLink(const std::string& target, const std::wstring& linkPath);
bool WriteInternetShortcut(const std::wstring& path, const std::string& url);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);
bool PathExists(const std::wstring& path);
// Creates a folder; true when it is there afterwards.
bool MakeFolder(const std::wstring& path);

// Sets shared::BookmarksFolder for the lifetime of the object and puts the old value back.
class TScopedBookmarksFolder {
public:
    explicit TScopedBookmarksFolder(const std::string& folder);
    ~TScopedBookmarksFolder();
    TScopedBookmarksFolder(const TScopedBookmarksFolder&) = delete;
    TScopedBookmarksFolder& operator=(const TScopedBookmarksFolder&) = delete;

private:
    std::wstring saved_;
};

}  // namespace jex::test
