#include "store/bookmark_list.h"

namespace jex {

void RefreshBookmarkList() {}
void ScanBookmarks(const char*) {}
bool IsBookmarked() { return false; }
void RemoveBookmark() {}

}  // namespace jex
