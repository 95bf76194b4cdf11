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

}  // namespace jex
