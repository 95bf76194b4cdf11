#pragma once
// The installed bookmarks as the session sees them: read from the folder the installer recorded.
#include <string>
#include <vector>

namespace jex::demo {

struct TBookmarkSpec {
    std::string Name;
    std::string Group;   // the group's folder below the bookmarks folder ("Clients\"), or empty
    std::string Target;  // a ".lnk" file's target, or the address of a ".url" file
    bool IsFolder = false;
};

// "Install Folder" of HKCU\SOFTWARE\Jex + "Bookmarks\", or empty.
std::string InstalledBookmarksFolder();
// The registered module (the class's InprocServer32), or empty.
std::string RegisteredModulePath();
// The bookmarks of the folder and of the groups in it, each level sorted by name.
std::vector<TBookmarkSpec> ListBookmarks(const std::string& folder);
std::string LinkTarget(const std::string& linkPath);
bool SamePath(std::string a, std::string b);

}  // namespace jex::demo
