#pragma once
#include <string>

namespace jex {

enum TBookmarkKind : unsigned char { bkMissing = 0, bkFile = 1, bkFolder = 2, bkInternet = 3 };

// The kind of bookmark a name stands for: its shortcut when that points at an existing file
// or folder, otherwise its internet shortcut when there is one, otherwise bkMissing. For a
// file or a folder, target (when given) receives the shortcut's target.
TBookmarkKind ClassifyBookmark(const std::wstring& name, std::wstring* target = nullptr);

}  // namespace jex
