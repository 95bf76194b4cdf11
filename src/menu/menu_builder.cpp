#include "menu/menu_builder.h"

#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/recent_answers.h"
#include "platform/wide_text.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"

namespace jex {
namespace {

// The lowest bit of CMF_RESERVED; a host that sets it gets nothing from us.
constexpr UINT ReservedFlag = 0x00010000;
constexpr UINT LowFlags = CMF_DEFAULTONLY | CMF_VERBSONLY | CMF_EXPLORE | CMF_NOVERBS;

bool LeavesMenuAlone(const TMenuState& state, UINT uFlags) {
    if (uFlags & ReservedFlag) return true;
    if ((uFlags & LowFlags) != 0 && (uFlags & CMF_EXPLORE) == 0) return true;
    return state.SelectionKind == skNone;
}

bool OnBackground(const TMenuState& state) {
    return state.SelectionKind == skDesktop || state.SelectionKind == skBackground;
}

const wchar_t* ActionText(const TMenuState& state) {
    if (state.MenuAction == maRemove) return L"Remove";
    const std::wstring& path = state.SelectedPath;
    switch (state.SelectionKind) {
        case skBackground:
            return path.size() == 3 && path[2] == L'\\' ? L"Add current drive" : L"Add current folder";
        case skFolder:
            return L"Add selected folder";
        default:
            return L"Add selected file";
    }
}

// Puts items either into the Bookmarks popup or, in inline mode, at the end of the host menu,
// assigning offsets in order. An offset whose identifier would pass idCmdLast is left out
// together with its item; the offsets of the items that fit stay as they are.
class MenuWriter {
public:
    MenuWriter(HMENU hostMenu, HMENU subMenu, UINT idCmdFirst, UINT idCmdLast, bool inlineMenu) noexcept
        : hostMenu_(hostMenu),
          subMenu_(subMenu),
          idCmdFirst_(idCmdFirst),
          offsetLimit_(idCmdLast >= idCmdFirst ? UINT64{idCmdLast} - idCmdFirst + 1 : 0),
          inline_(inlineMenu) {}

    bool Fits(UINT offset) const noexcept { return offset < offsetLimit_; }
    UINT OffsetsUsed() const noexcept { return used_; }

    // Inserts the item of `offset` (submenu position = offset) and gives back its position
    // in the menu that holds it.
    UINT Insert(UINT offset, UINT flags, const wchar_t* text) noexcept {
        const UINT id = idCmdFirst_ + offset;
        used_ = offset + 1;
        if (!inline_) {
            InsertMenuW(subMenu_, offset, MF_BYPOSITION | flags, id, text);
            return offset;
        }
        if (columnBreakArmed_) flags |= MF_MENUBARBREAK;
        columnBreakArmed_ = false;
        InsertMenuW(hostMenu_, static_cast<UINT>(-1), MF_BYPOSITION | flags, id, text);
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

// The bookmarks folder's short form walks the whole path; it changes only with a rename. So
// does a target's: which targets name the bookmarks folder is kept as long.
constexpr ULONGLONG ShortFormMemory = 5000;
RecentAnswers<std::wstring> folderShortForms(ShortFormMemory);
RecentAnswers<bool> namesBookmarksFolder(ShortFormMemory);

class BookmarkBitmapRule {
public:
    explicit BookmarkBitmapRule(const TMenuState& state) noexcept : state_(state) {}

    HBITMAP For(const std::wstring& target) {
        if (state_.SelectionKind != skDesktop && state_.SelectedPath == target) return work::CurrentBitmap.get();
        return NamesBookmarksFolder(target) ? work::BookmarksFolderBitmap.get() : nullptr;
    }

private:
    bool NamesBookmarksFolder(const std::wstring& target) {
        // Most targets are told apart by the names they end with alone.
        if (!target.empty() && target.back() != L'\\' && LastNamesSurelyDiffer(target, work::BookmarksFolder)) return false;
        const std::wstring folder = target + L"\\";
        // GetShortPathNameW walks every component of the path; most targets are told apart
        // from the bookmarks folder by one look at one of them, the same for targets that share
        // a folder, looked at once per menu. The same path has the same form. A target on
        // another root is never looked at: it may be a share that does not answer.
        if (folder == work::BookmarksFolder) return true;
        if (!bookmarksRoot_) bookmarksRoot_ = CheckRootOf(work::BookmarksFolder);
        if (!SameNameIgnoringCase(CheckRootOf(target), *bookmarksRoot_)) return false;
        if (ShortFormsSurelyDiffer(folder, work::BookmarksFolder, &lastLookup_)) return false;
        // Only the walks of whole paths are kept from menu to menu.
        return namesBookmarksFolder.Get(target + L'|' + work::BookmarksFolder, [&] {
            if (!folderShortPath_) folderShortPath_ = folderShortForms.Get(work::BookmarksFolder, [] { return ShortPath(work::BookmarksFolder); });
            return *folderShortPath_ == ShortPath(folder);
        });
    }

    const TMenuState& state_;
    std::optional<std::wstring> folderShortPath_;
    std::optional<std::wstring> bookmarksRoot_;
    ShortFormLookup lastLookup_;
};

}  // namespace

std::wstring MenuItemText(const std::wstring& name) {
    std::wstring text;
    text.reserve(name.size() + 4);
    for (const wchar_t c : name) {
        text += c;
        if (c == L'&') text += L'&';
    }
    return text;
}

HRESULT BuildMenu(TMenuState& state, HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) {
    if (LeavesMenuAlone(state, uFlags)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);

    state.BookmarkList = RefreshBookmarkList();
    state.InlineMenu = InlineMenuFor(state.BookmarkList);
    state.DiscardSubMenu();
    unique_hmenu subMenu(CreatePopupMenu());
    MenuWriter writer(hmenu, subMenu.get(), idCmdFirst, idCmdLast, state.InlineMenu);

    const bool onDesktop = state.SelectionKind == skDesktop;
    state.MenuAction = onDesktop ? maNone : IsBookmarked(state.BookmarkList, state.SelectedPath) ? maRemove : maAdd;

    const UINT count = static_cast<UINT>(state.BookmarkList.size());
    BookmarkBitmapRule bitmapRule(state);
    for (UINT i = 0; i < count && writer.Fits(i); ++i) {
        const TBookmark& bookmark = state.BookmarkList[i];
        const UINT position = writer.Insert(i, MF_STRING, MenuItemText(bookmark.Name).c_str());
        writer.SetBitmap(position, bitmapRule.For(bookmark.Target));
    }

    if (!onDesktop && state.MenuAction != maNone) {
        const UINT action = count > 0 ? count + 1 : 0;
        // The separator only stands before the action item, so both go when the action does not fit.
        if (writer.Fits(action)) {
            if (count > 0) writer.Insert(count, MF_SEPARATOR, nullptr);
            const UINT position = writer.Insert(action, MF_STRING, ActionText(state));
            writer.SetBitmap(position, (state.MenuAction == maRemove ? work::RemoveBitmap : work::AddBitmap).get());
            writer.SetDefault(position);
        }
    }

    state.BookmarksSubMenu = subMenu.release();
    if (!state.InlineMenu) {
        // InsertMenu by position appends past the end; the bitmap and default must follow the
        // item to where it really went.
        const UINT wanted = OnBackground(state) ? 1 : indexMenu;
        const UINT position = std::min(wanted, static_cast<UINT>(std::max(GetMenuItemCount(hmenu), 0)));
        if (InsertMenuW(hmenu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(state.BookmarksSubMenu),
                        L"Bookmarks")) {
            // The host menu owns the submenu from here and destroys it with itself.
            state.SubMenuAttached = true;
            SetMenuItemBitmaps(hmenu, position, MF_BYPOSITION, work::BookmarksBitmap.get(), nullptr);
            if (OnBackground(state)) SetMenuDefaultItem(hmenu, position, TRUE);
        }
    }
    // Unattached (inline mode or a failed insert): the next build or the object's end destroys it.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, writer.OffsetsUsed());
}

}  // namespace jex
