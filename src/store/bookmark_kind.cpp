#include "store/bookmark_kind.h"

#include "store/bookmark_file.h"
#include "store/install_folder.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"

namespace jex {

TBookmarkKind ClassifyBookmark(const std::wstring& name, std::wstring* target) {
    // Without an installed store, a name would be looked up in the host's current directory.
    if (!BookmarksFolderIsUsable()) return bkMissing;
    const std::wstring link = BookmarksFolderPath(name + L".lnk");
    if (BookmarkFileExists(link)) {
        std::wstring resolved = ResolveShortcut(link);
        const TBookmarkKind kind = KindOfTarget(resolved);
        if (kind != bkMissing) {
            if (target) *target = std::move(resolved);
            return kind;
        }
    }
    // A shortcut that names nothing live does not hide the internet shortcut of its name.
    if (BookmarkFileExists(BookmarksFolderPath(name + L".url"))) return bkInternet;
    return bkMissing;
}

}  // namespace jex
