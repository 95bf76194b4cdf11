#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "module/work.h"

namespace jex {

// One name of the list as the scan found it.
struct TBookmark {
    std::wstring Name;
    TBookmarkKind Kind = bkMissing;
    // The shortcut's target for bkFile and bkFolder; empty for bkInternet.
    std::wstring Target;
};
using TBookmarkList = std::vector<TBookmark>;

// Scans the bookmarks folder: each name once (its live shortcut, otherwise its internet
// shortcut), provably dead shortcuts deleted, sorted for display.
TBookmarkList RefreshBookmarkList();
// Forgets the last list made (at shutdown, and for tests).
void ForgetLastBookmarkList() noexcept;
// True when the active window's class begins with "bosa_sdm" and the list holds more than 5.
bool InlineMenuFor(const TBookmarkList& list);
// Does some bookmark's target equal selectedPath?
bool IsBookmarked(const TBookmarkList& list, const std::wstring& selectedPath);
// Deletes the shortcut of the first bookmark of the list that points to selectedPath.
void RemoveBookmark(const TBookmarkList& list, const std::wstring& selectedPath);

// The scan considers only entries whose attributes stay within read-only, hidden, system,
// volume label, directory and archive.
bool PassesAttributeFilter(DWORD attributes);
// A shortcut whose target is missing is deleted only when the target is provably gone: its
// drive is a fixed drive whose root is there. A medium that may just be out, a share, a
// target cut to the path buffer or one with no drive at all (an unexpanded reference) keeps it.
bool TargetIsProvablyGone(const std::wstring& target);

}  // namespace jex
