#include "menu/menu_model.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "menu/folder_sections.h"
#include "menu/menu_state.h"
#include "platform/recent_answers.h"
#include "platform/wide_text.h"
#include "store/folder_worker.h"
#include "store/internet_shortcut_file.h"
#include "store/short_names.h"
#include "store/target_check.h"

namespace jex {
namespace {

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

// The bookmarks folder's short form walks the whole path; it changes only with a rename. So
// does a target's: which targets name the bookmarks folder is kept as long.
constexpr ULONGLONG ShortFormMemory = 5000;
TRecentAnswers<std::wstring> folderShortForms(ShortFormMemory);
TRecentAnswers<bool> namesBookmarksFolder(ShortFormMemory);

class TBookmarkBitmapRule {
public:
    explicit TBookmarkBitmapRule(const TMenuState& state) noexcept : state_(state) {}

    HBITMAP For(const TBookmark& bookmark) {
        const std::wstring& target = bookmark.Target;
        // Paths do not differ by case. An internet bookmark has no target to compare.
        if (state_.SelectionKind != skDesktop && !target.empty() && SameNameIgnoringCase(state_.SelectedPath, target))
            return shared::CurrentBitmap.get();
        return NamesBookmarksFolder(target) ? shared::BookmarksFolderBitmap.get() : nullptr;
    }

private:
    bool NamesBookmarksFolder(const std::wstring& target) {
        // Most targets are told apart by the names they end with alone.
        if (!target.empty() && target.back() != L'\\' && LastNamesSurelyDiffer(target, shared::BookmarksFolder)) return false;
        const std::wstring folder = target + L"\\";
        // GetShortPathNameW walks every component of the path; most targets are told apart
        // from the bookmarks folder by one look at one of them, the same for targets that share
        // a folder, looked at once per menu. The same path has the same form. A target on
        // another root is never looked at: it may be a share that does not answer.
        if (folder == shared::BookmarksFolder) return true;
        if (!bookmarksRoot_) bookmarksRoot_ = CheckRootOf(shared::BookmarksFolder);
        if (!SameNameIgnoringCase(CheckRootOf(target), *bookmarksRoot_)) return false;
        // Nor is the bookmarks folder's own root when that is a share or a medium: there only
        // the spelling tells.
        if (!bookmarksMayStall_) bookmarksMayStall_ = BookmarksFolderMayStall();
        if (*bookmarksMayStall_) return SameNameIgnoringCase(folder, shared::BookmarksFolder);
        if (ShortFormsSurelyDiffer(folder, shared::BookmarksFolder, &lastLookup_)) return false;
        // Only the walks of whole paths are kept from menu to menu.
        return namesBookmarksFolder.Get(target + L'|' + shared::BookmarksFolder, [&] {
            if (!folderShortPath_) folderShortPath_ = folderShortForms.Get(shared::BookmarksFolder, [] { return ShortPath(shared::BookmarksFolder); });
            return *folderShortPath_ == ShortPath(folder);
        });
    }

    const TMenuState& state_;
    std::optional<std::wstring> folderShortPath_;
    std::optional<std::wstring> bookmarksRoot_;
    std::optional<bool> bookmarksMayStall_;
    TShortFormLookup lastLookup_;
};

}  // namespace

bool OffersAction(const TMenuState& state) { return state.SelectionKind != skDesktop && !state.SelectedPath.empty(); }

TCommandLayout GetCommandLayout(const TMenuState& state) {
    const TBookmarkList& list = state.BookmarkList;
    const auto topLevel = static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const TBookmark& bookmark) { return bookmark.Group.empty(); }));
    const int count = static_cast<int>(std::min<std::size_t>(topLevel, INT_MAX / 4));
    TCommandLayout layout = {-1, 0, count - 1, count};
    if (OffersAction(state)) {
        // The separator stands between the action and what is above it: bookmarks, or groups.
        const bool itemsAbove = count > 0 || topLevel < list.size();
        layout.ActionCommand = itemsAbove ? count + 1 : 0;
        layout.FirstGroupedBookmark = layout.ActionCommand + 1;
    }
    return layout;
}

std::wstring HelpTextOf(const TMenuEntry& entry) {
    switch (entry.Action) {
        case TEntryAction::OpenBookmark:
            if (entry.Bookmark.Kind != bkInternet) return entry.Bookmark.Target;
            return ReadInternetShortcut(BookmarkFileOf(entry.Bookmark, L".url"));
        case TEntryAction::AddBookmark:
            return L"Add \"" + entry.Path + L"\" to your list.";
        case TEntryAction::RemoveBookmark:
            return L"Remove \"" + entry.Path + L"\" from your list.";
        case TEntryAction::OpenFolder:
            return entry.Path;
        default:
            return {};
    }
}

const TMenuEntry* TMenuModel::Find(UINT offset) const noexcept {
    for (const TMenuEntry& entry : Entries) {
        if (entry.Kind != TEntryKind::Group && entry.Offset == offset) return &entry;
    }
    return nullptr;
}

UINT TMenuModel::OffsetsUsed() const noexcept {
    UINT used = 0;
    for (const TMenuEntry& entry : Entries) {
        if (entry.Kind != TEntryKind::Group) used = std::max(used, entry.Offset + 1);
    }
    return used;
}

void TMenuModel::KeepOffsetsBelow(ULONGLONG limit) {
    size_t kept = 0;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].Kind != TEntryKind::Group && Entries[i].Offset >= limit) continue;
        if (kept != i) Entries[kept] = std::move(Entries[i]);
        ++kept;
    }
    Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(kept), Entries.end());
    // From the end, so that a group is judged by what is left of its entries.
    for (size_t i = Entries.size(); i-- > 0;) {
        const bool empty = i + 1 == Entries.size() || Entries[i + 1].Level <= Entries[i].Level;
        if (Entries[i].Kind == TEntryKind::Group && empty) Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    while (!Entries.empty() && (Entries.back().Kind == TEntryKind::Separator || Entries.back().Kind == TEntryKind::Title))
        Entries.pop_back();
    if (!Entries.empty() && Entries.front().Kind == TEntryKind::Separator) Entries.erase(Entries.begin());
}

namespace {

// The groups' entries of a list in display order: each group opens where the first bookmark
// inside it stands, since its folders' names lead the bookmark's group path.
class TGroupEntries {
public:
    explicit TGroupEntries(TMenuModel& model) noexcept : model_(model) {}

    // Opens the groups of path that are not open yet, after closing those it is not in; gives
    // the level of path's bookmarks. path outlives the model's making.
    unsigned char EnterGroup(std::wstring_view path, HBITMAP groupBitmap) {
        size_t common = 0;
        unsigned char level = 0;
        // The open groups that path shares, name by name.
        for (size_t i = 0; i < path.size() && i < open_.size() && path[i] == open_[i]; ++i) {
            if (path[i] == L'\\') {
                common = i + 1;
                ++level;
            }
        }
        for (size_t start = common; start < path.size() && level < GroupDepth;) {
            const size_t end = std::min(path.find(L'\\', start), path.size());
            TMenuEntry& group = model_.Entries.emplace_back();
            group.Kind = TEntryKind::Group;
            group.Level = level;
            group.Text = MenuItemText(path.substr(start, end - start));
            group.Bitmap = groupBitmap;
            opened_[level++] = model_.Entries.size() - 1;
            start = end + 1;
        }
        open_ = path;
        levels_ = level;
        return level;
    }

    // The groups that lead to a bookmark of the menu's own folder carry its mark too.
    void MarkOpenGroups(HBITMAP bitmap) {
        for (unsigned char level = 0; level < levels_; ++level) model_.Entries[opened_[level]].Bitmap = bitmap;
    }

private:
    TMenuModel& model_;
    std::wstring_view open_;
    size_t opened_[GroupDepth] = {};
    unsigned char levels_ = 0;
};

}  // namespace

TMenuModel MakeMenuModel(const TMenuState& state) {
    TMenuModel model;
    model.SelectionKind = state.SelectionKind;
    const TCommandLayout layout = GetCommandLayout(state);
    model.Entries.reserve(state.BookmarkList.size() + 2);
    TBookmarkBitmapRule bitmapRule(state);
    TGroupEntries groups(model);
    int topLevel = 0;
    UINT grouped = static_cast<UINT>(layout.FirstGroupedBookmark);
    for (const TBookmark& bookmark : state.BookmarkList) {
        const unsigned char level = groups.EnterGroup(bookmark.Group, shared::BookmarksFolderBitmap.get());
        const HBITMAP bitmap = bitmapRule.For(bookmark);
        if (level > 0 && bitmap == shared::CurrentBitmap.get()) groups.MarkOpenGroups(bitmap);
        TMenuEntry& entry = model.Entries.emplace_back();
        entry.Level = level;
        entry.Offset = level == 0 ? static_cast<UINT>(layout.FirstBookmark + topLevel++) : grouped++;
        entry.Text = MenuItemText(bookmark.Name);
        entry.Bitmap = bitmap;
        entry.Action = TEntryAction::OpenBookmark;
        entry.Bookmark = bookmark;
    }
    if (layout.ActionCommand >= 0 && state.MenuAction != maNone) {
        // The separator takes the offset between the last bookmark and the action item.
        if (layout.ActionCommand > 0) {
            TMenuEntry& separator = model.Entries.emplace_back();
            separator.Kind = TEntryKind::Separator;
            separator.Offset = static_cast<UINT>(layout.ActionCommand - 1);
        }
        TMenuEntry& action = model.Entries.emplace_back();
        action.Offset = static_cast<UINT>(layout.ActionCommand);
        action.Text = ActionText(state);
        const bool removes = state.MenuAction == maRemove;
        action.Bitmap = (removes ? shared::RemoveBitmap : shared::AddBitmap).get();
        action.Default = true;
        action.Action = removes ? TEntryAction::RemoveBookmark : TEntryAction::AddBookmark;
        action.Path = state.SelectedPath;
    }
    AppendFolderSections(state, model);
    return model;
}

void RefreshMenuModel(TMenuState& state) {
    state.Menu.Entries.clear();
    // Asked first: the system's list of windows answers while the bookmarks are read.
    TOpenFoldersQuestion openFolders = TOpenFoldersQuestion::Ask();
    state.BookmarkList = RefreshBookmarkList();
    state.MenuAction = !OffersAction(state) ? maNone : IsBookmarked(state.BookmarkList, state.SelectedPath) ? maRemove : maAdd;
    FindFolderSections(state, openFolders);
    state.Menu = MakeMenuModel(state);
}

std::wstring MenuItemText(std::wstring_view name) {
    std::wstring text;
    text.reserve(name.size() + 4);
    for (const wchar_t c : name) {
        text += c;
        if (c == L'&') text += L'&';
    }
    return text;
}

}  // namespace jex
