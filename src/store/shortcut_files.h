#pragma once
#include <string>

#include "server/work.h"
#include "store/internet_shortcut.h"

namespace jex {

// The target of a shell link as stored (SLGP_RAWPATH), or empty.
std::string ResolveShortcut(const std::string& path);
// The address of an internet shortcut in the accepted three-line form, or empty.
std::string ReadInternetShortcut(const std::string& path);
// Classifies BookmarksFolder + name + ".lnk" / ".url".
TBookmarkKind ClassifyBookmark(const std::string& name);
std::string ShortPath(const std::string& path);
std::string FirstCdRomDrive();

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace jex
