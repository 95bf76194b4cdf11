#pragma once
#include <windows.h>

#include <string>

namespace jex {

// Rebuilds work::BookmarkList from the bookmarks folder, deletes dead shortcuts, sets
// work::InlineMenu.
void RefreshBookmarkList();
// One mask ("*.lnk" or "*.url") of the scan; appends, prunes, sorts the whole list.
void ScanBookmarks(const char* mask);
// Does some bookmark's shortcut target equal work::SelectedPath?
bool IsBookmarked();
// Deletes the shortcut of the first bookmark that points to work::SelectedPath.
void RemoveBookmark();

// The scan considers only entries whose attributes stay within read-only, hidden, system,
// volume label, directory and archive.
bool PassesAttributeFilter(DWORD attributes);
// "X:\" or "\\server\share\" of a target, or empty when the target names no root.
std::string TargetRoot(const std::string& target);
// A shortcut whose target is gone is kept when its medium or share may just be absent or the
// target is not known for certain: no root to test (no target, not a shell link, an
// unexpanded reference), a root that is not there, drive A:, the first CD-ROM drive, or a
// target that may have been cut to the path buffer.
bool KeepDeadShortcut(const std::string& target);

}  // namespace jex
