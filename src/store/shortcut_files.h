#pragma once
#include <string>
#include <string_view>

#include "server/work.h"

namespace jex {

// The target of a shell link as stored (SLGP_RAWPATH), or empty.
std::string ResolveShortcut(const std::string& path);
// The address of an internet shortcut in the accepted three-line form, or empty.
std::string ReadInternetShortcut(const std::string& path);
// The pure rule behind ReadInternetShortcut, on the file's bytes.
std::string ParseInternetShortcut(std::string_view text);
// Classifies BookmarksFolder + name + ".lnk" / ".url".
TBookmarkKind ClassifyBookmark(const std::string& name);
std::string ShortPath(const std::string& path);
std::string FirstCdRomDrive();

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// The three-line rule of internet shortcuts, fed in pieces, so that a file is read only as
// far as the answer needs: reading stops at a NUL, at a first line that cannot be the
// header, or where a fourth line begins.
class InternetShortcutParser {
public:
    // False once the rest of the input cannot change the result.
    bool Feed(std::string_view piece);
    // The address, or empty.
    std::string Result() const;

private:
    void BeginLine();
    void EndLine(char terminator);

    std::string header_;
    std::string address_;
    int lineEnds_ = 0;
    bool atLineStart_ = true;
    bool afterCr_ = false;
    bool finished_ = false;
    bool rejected_ = false;
};

}  // namespace jex
