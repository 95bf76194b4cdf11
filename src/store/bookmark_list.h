#pragma once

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

}  // namespace jex
