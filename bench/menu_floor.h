#pragma once
// What any menu of a bookmarks folder must cost, written with plain Win32 calls, and what
// today's design costs: the contenders the module's menu build is measured against.
#include <string>
#include <vector>

namespace bench {

struct TBookmarkFolder {
    std::wstring Folder;                // the bookmarks folder, with a trailing backslash
    std::vector<std::wstring> Targets;  // the targets of its shortcuts
    int Groups = 0;                     // the groups its shortcuts are spread over in turn
};

// The physical floor of the first menu: the scan of the folder and of each folder in it, one
// read of each shortcut file and one attribute query per target. Returns what it found, so nothing is optimised away.
size_t PhysicalFloor(const TBookmarkFolder& bookmarks);
// The floor of a menu whose shortcuts were read before: the scan and one attribute query per
// target.
size_t WarmFloor(const TBookmarkFolder& bookmarks);
// The menu alone, as the module's warm menu makes it under the host's: a Bookmarks popup with
// one string item a bookmark (in the popup of its group, if any) and the action item, put into
// a host popup that is then destroyed. No file is looked at.
size_t BareMenu(const TBookmarkFolder& bookmarks);
// Today's design: the scan, then for every shortcut linkCalls load-and-resolve calls of the
// system's shell-link object (create, load, resolve without a window, read the path).
size_t ShellLinkDesign(const TBookmarkFolder& bookmarks, int linkCalls);

}  // namespace bench
