#include "store/shortcut_files.h"

namespace jex {

std::string ResolveShortcut(const std::string&) { return {}; }
std::string ReadInternetShortcut(const std::string&) { return {}; }
std::string ParseInternetShortcut(std::string_view) { return {}; }
TBookmarkKind ClassifyBookmark(const std::string&) { return bkMissing; }
std::string ShortPath(const std::string& path) { return path; }
std::string FirstCdRomDrive() { return {}; }
bool FileExists(const std::string&) { return false; }
bool FolderExists(const std::string&) { return false; }

}  // namespace jex
