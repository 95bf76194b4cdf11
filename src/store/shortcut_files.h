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
// True only when ShortPath(path) cannot equal shortForm, decided from the strings and at most
// one FindFirstFileA; false means "ask ShortPath". longForm, the path whose short form is
// shortForm, only chooses the component that is looked at.
// A caller that asks about many paths of one folder in one go may pass the last look-up, so
// that the same entry is not looked up again.
struct ShortFormLookup {
    std::string path;
    bool found = false;
    std::string longName;
    std::string shortName;
};
bool ShortFormsSurelyDiffer(const std::string& path, const std::string& shortForm, const std::string& longForm,
                            ShortFormLookup* last = nullptr);
std::string FirstCdRomDrive();

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace jex
