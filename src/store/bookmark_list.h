#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The rule of the deletions (TargetIsProvablyGone) and the states of targets.
#include "store/bookmark_kind.h"
#include "store/target_check.h"

namespace jex {

// One name of the list as the scan found it.
struct TBookmark {
    std::wstring Name;
    TBookmarkKind Kind = bkMissing;
    // The shortcut's target for bkFile and bkFolder; empty for bkInternet.
    std::wstring Target;
    // The group it belongs to: the path of its folder below the bookmarks folder, each name
    // followed by a backslash ("Work\Clients\"); empty at the top level.
    std::wstring Group = {};
};
// In display order: at each level the groups first, each with all it holds, then the
// bookmarks.
using TBookmarkList = std::vector<TBookmark>;

// Groups nest up to this many levels below the bookmarks folder; deeper folders are not read.
constexpr int GroupDepth = 8;

// The bookmark's shortcut file with this extension (".lnk" or ".url").
std::wstring BookmarkFileOf(const TBookmark& bookmark, const wchar_t* extension);

// Scans the bookmarks folder and its groups: each name of a folder once (its live shortcut,
// otherwise its internet shortcut), provably dead shortcuts deleted, in display order.
TBookmarkList RefreshBookmarkList();
// Forgets the last list made (at shutdown, and for tests).
void ForgetLastBookmarkList() noexcept;
// Does some bookmark's target name selectedPath? Targets are compared as the file system
// compares names: ordinal, case ignored.
bool IsBookmarked(const TBookmarkList& list, const std::wstring& selectedPath);
// Deletes the shortcut of the first bookmark of the list whose file points to selectedPath now
// (compared as IsBookmarked compares), decided on the bytes read through the handle that
// deletes it; a read-only shortcut too, since the user asked for it.
void RemoveBookmark(const TBookmarkList& list, const std::wstring& selectedPath);

// How the scan takes one entry of the bookmarks folder or a group: every file whose name ends
// in ".lnk" or ".url" (in any case), whatever its attributes. A folder is a group unless it is
// named so, is a link (a junction, a symbolic link, a mount point: no loop can form), or its
// content is not on this machine (listing it would download it).
enum class TScanEntryKind : unsigned char { None, Link, Url, Group };
struct TScanEntry {
    TScanEntryKind Kind = TScanEntryKind::None;
    // Reading it may wait for the network: its content is not on this machine (reading it
    // downloads it), or its name is a link. Read off the host's thread and waited for no
    // longer than targets that may stall (TargetCheckDeadline).
    bool ReadOffThread = false;
};
TScanEntry ClassifyScanEntry(const WIN32_FIND_DATAW& entry);

}  // namespace jex
