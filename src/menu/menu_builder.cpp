#include "menu/menu_builder.h"

#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <string>

#include "server/work.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"

namespace jex {
namespace {

// The lowest bit of CMF_RESERVED; a host that sets it gets nothing from us.
constexpr UINT ReservedFlag = 0x00010000;
constexpr UINT LowFlags = CMF_DEFAULTONLY | CMF_VERBSONLY | CMF_EXPLORE | CMF_NOVERBS;

bool LeavesMenuAlone(UINT uFlags) {
    if (uFlags & ReservedFlag) return true;
    if ((uFlags & LowFlags) != 0 && (uFlags & CMF_EXPLORE) == 0) return true;
    return work::SelectionKind == skNone;
}

bool OnBackground() { return work::SelectionKind == skDesktop || work::SelectionKind == skBackground; }

std::string ActionText(TMenuAction action) {
    if (action == maRemove) return "Remove";
    const std::string& path = work::SelectedPath;
    switch (work::SelectionKind) {
        case skBackground:
            return path.size() == 3 && path[2] == '\\' ? "Add current drive" : "Add current folder";
        case skFolder:
            return "Add selected folder";
        default:
            return "Add selected file";
    }
}

// Puts items either into the Bookmarks popup or, in inline mode, at the end of the host menu,
// assigning offsets in order. An offset whose identifier would pass idCmdLast is left out
// together with its item; the offsets of the items that fit stay as they are.
class MenuWriter {
public:
    MenuWriter(HMENU hostMenu, HMENU subMenu, UINT idCmdFirst, UINT idCmdLast) noexcept
        : hostMenu_(hostMenu),
          subMenu_(subMenu),
          idCmdFirst_(idCmdFirst),
          offsetLimit_(idCmdLast >= idCmdFirst ? UINT64{idCmdLast} - idCmdFirst + 1 : 0),
          inline_(work::InlineMenu) {}

    bool Fits(UINT offset) const noexcept { return offset < offsetLimit_; }
    UINT OffsetsUsed() const noexcept { return used_; }

    // Inserts the item of `offset` (submenu position = offset) and gives back its position
    // in the menu that holds it.
    UINT Insert(UINT offset, UINT flags, const char* text) noexcept {
        const UINT id = idCmdFirst_ + offset;
        used_ = offset + 1;
        if (!inline_) {
            InsertMenuA(subMenu_, offset, MF_BYPOSITION | flags, id, text);
            return offset;
        }
        if (columnBreakArmed_) flags |= MF_MENUBARBREAK;
        columnBreakArmed_ = false;
        InsertMenuA(hostMenu_, static_cast<UINT>(-1), MF_BYPOSITION | flags, id, text);
        return static_cast<UINT>(GetMenuItemCount(hostMenu_) - 1);
    }

    void SetBitmap(UINT position, HBITMAP bitmap) const noexcept {
        if (bitmap) SetMenuItemBitmaps(Menu(), position, MF_BYPOSITION, bitmap, nullptr);
    }
    void SetDefault(UINT position) const noexcept { SetMenuDefaultItem(Menu(), position, TRUE); }

private:
    HMENU Menu() const noexcept { return inline_ ? hostMenu_ : subMenu_; }

    HMENU hostMenu_;
    HMENU subMenu_;
    UINT idCmdFirst_;
    UINT64 offsetLimit_;
    bool inline_;
    bool columnBreakArmed_ = true;
    UINT used_ = 0;
};

class BookmarkBitmapRule {
public:
    HBITMAP For(const std::string& target) {
        if (work::SelectionKind != skDesktop && work::SelectedPath == target) return work::CurrentBitmap.get();
        if (!folderShortPath_) folderShortPath_ = ShortPath(work::BookmarksFolder);
        const std::string folder = target + "\\";
        // GetShortPathNameA walks every component of the path; most targets are told apart
        // from the bookmarks folder by one look at one of them, the same for targets that share
        // a folder, looked at once per menu. The same path has the same form.
        if (folder == work::BookmarksFolder) return work::BookmarksFolderBitmap.get();
        if (ShortFormsSurelyDiffer(folder, *folderShortPath_, work::BookmarksFolder, &lastLookup_)) return nullptr;
        if (*folderShortPath_ == ShortPath(folder)) return work::BookmarksFolderBitmap.get();
        return nullptr;
    }

private:
    std::optional<std::string> folderShortPath_;
    ShortFormLookup lastLookup_;
};

void ReplaceBookmarksSubMenu(unique_hmenu& fresh) {
    // The host destroys an attached submenu with its own menu; a stale handle is left alone.
    if (work::BookmarksSubMenu && IsMenu(work::BookmarksSubMenu)) DestroyMenu(work::BookmarksSubMenu);
    work::BookmarksSubMenu = nullptr;
    fresh.reset(CreatePopupMenu());
}

}  // namespace

HRESULT BuildMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) {
    if (LeavesMenuAlone(uFlags)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);

    RefreshBookmarkList();
    unique_hmenu subMenu;
    ReplaceBookmarksSubMenu(subMenu);
    MenuWriter writer(hmenu, subMenu.get(), idCmdFirst, idCmdLast);

    const bool onDesktop = work::SelectionKind == skDesktop;
    work::MenuAction = onDesktop ? maNone : IsBookmarked() ? maRemove : maAdd;

    const UINT count = static_cast<UINT>(work::BookmarkList.size());
    BookmarkBitmapRule bitmapRule;
    for (UINT i = 0; i < count && writer.Fits(i); ++i) {
        const std::string& name = work::BookmarkList[i];
        const std::string target = ResolveShortcut(work::BookmarksFolder + name + ".lnk");
        const UINT position = writer.Insert(i, MF_STRING, name.c_str());
        writer.SetBitmap(position, bitmapRule.For(target));
    }

    if (!onDesktop && work::MenuAction != maNone) {
        const UINT action = count > 0 ? count + 1 : 0;
        // The separator only stands before the action item, so both go when the action does not fit.
        if (writer.Fits(action)) {
            if (count > 0) writer.Insert(count, MF_SEPARATOR, nullptr);
            const std::string text = ActionText(work::MenuAction);
            const UINT position = writer.Insert(action, MF_STRING, text.c_str());
            writer.SetBitmap(position, (work::MenuAction == maRemove ? work::RemoveBitmap : work::AddBitmap).get());
            writer.SetDefault(position);
        }
    }

    if (!work::InlineMenu) {
        // InsertMenu by position appends past the end; the bitmap and default must follow the
        // item to where it really went.
        const UINT wanted = OnBackground() ? 1 : indexMenu;
        const UINT position = std::min(wanted, static_cast<UINT>(std::max(GetMenuItemCount(hmenu), 0)));
        if (InsertMenuA(hmenu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(subMenu.get()),
                        "Bookmarks")) {
            // The host menu owns the submenu from here and destroys it with itself.
            work::BookmarksSubMenu = subMenu.release();
            SetMenuItemBitmaps(hmenu, position, MF_BYPOSITION, work::BookmarksBitmap.get(), nullptr);
            if (OnBackground()) SetMenuDefaultItem(hmenu, position, TRUE);
        }
    }
    // Unattached (inline mode or a failed insert): the next build or the shutdown destroys it.
    if (subMenu) work::BookmarksSubMenu = subMenu.release();

    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, writer.OffsetsUsed());
}

}  // namespace jex
