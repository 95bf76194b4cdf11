#include "command/sub_commands.h"

#include <new>
#include <string>

#include "command/command_enumerator.h"
#include "command/explorer_command.h"
#include "module/resource_ids.h"
#include "navigation/open_bookmark.h"
#include "navigation/shortcut_wizard.h"
#include "platform/critical_errors.h"
#include "platform/result.h"
#include "store/bookmark_list.h"

namespace jex {
namespace {

// The icon made from the same picture as an entry's menu bitmap; 0 for none.
int IconOfBitmap(HBITMAP bitmap) noexcept {
    if (!bitmap) return 0;
    if (bitmap == shared::CurrentBitmap.get()) return JEX_CURRENT_ICON;
    if (bitmap == shared::AddBitmap.get()) return JEX_ADD_ICON;
    if (bitmap == shared::RemoveBitmap.get()) return JEX_REMOVE_ICON;
    if (bitmap == shared::BookmarksFolderBitmap.get()) return JEX_BOOKMARKS_FOLDER_ICON;
    if (bitmap == shared::BookmarksBitmap.get()) return JEX_BOOKMARKS_ICON;
    return 0;
}

// One entry of the root's menu model. It keeps the root alive, whose site and list it acts
// with: Explorer sets the site on the root alone, and may hold a sub-command after it lets the
// root go.
class TSubCommand final : public TComObjectOf<IExplorerCommand> {
public:
    TSubCommand(TExplorerCommand& root, TMenuEntry entry) noexcept : TComObjectOf(nullptr), root_(root), entry_(std::move(entry)) {
        root.InnerUnknown()->QueryInterface(IID_IUnknown, rootLife_.put_void());
    }

    IFACEMETHODIMP GetTitle(IShellItemArray*, LPWSTR* name) noexcept override {
        if (name) *name = nullptr;
        if (entry_.Kind == TEntryKind::Separator) return E_NOTIMPL;
        return TaskMemoryText(entry_.Text.c_str(), name);
    }
    IFACEMETHODIMP GetIcon(IShellItemArray*, LPWSTR* icon) noexcept override {
        const int id = IconOfBitmap(entry_.Bitmap);
        if (id != 0) return ModuleIconLocation(id, icon);
        if (icon) *icon = nullptr;
        return E_NOTIMPL;
    }
    IFACEMETHODIMP GetToolTip(IShellItemArray*, LPWSTR* tip) noexcept override {
        if (!tip) return E_POINTER;
        *tip = nullptr;
        return NoThrowCall([&] {
            const std::wstring text = HelpTextOf(entry_);
            return text.empty() ? E_NOTIMPL : TaskMemoryText(text.c_str(), tip);
        });
    }
    IFACEMETHODIMP GetCanonicalName(GUID* name) noexcept override {
        if (name) *name = GUID_NULL;
        return E_NOTIMPL;
    }
    IFACEMETHODIMP GetState(IShellItemArray*, BOOL, EXPCMDSTATE* state) noexcept override {
        if (!state) return E_POINTER;
        *state = entry_.Kind == TEntryKind::Title ? ECS_DISABLED : ECS_ENABLED;
        return S_OK;
    }
    IFACEMETHODIMP Invoke(IShellItemArray*, IBindCtx*) noexcept override {
        const TFailCriticalErrors noDiskBoxes;
        return NoThrowCall([&] {
            // The site and the list as they stand now: the wizard's wait dispatches messages,
            // and Explorer may take the site away or ask the root again meanwhile.
            const com_ptr<IUnknown> life = rootLife_;
            IUnknown* site = root_.Site();
            com_ptr<IUnknown> heldSite;
            if (site) site->QueryInterface(IID_IUnknown, heldSite.put_void());
            const TMenuState& state = root_.Selection(nullptr);
            switch (entry_.Action) {
                case TEntryAction::OpenBookmark:
                    OpenBookmarkInExplorer(entry_.Bookmark, state.Menu.SelectionKind, heldSite.get());
                    break;
                case TEntryAction::AddBookmark:
                    AddBookmark(entry_.Path);
                    break;
                case TEntryAction::RemoveBookmark: {
                    const TBookmarkList list = state.BookmarkList;
                    RemoveBookmark(list, entry_.Path);
                    break;
                }
                case TEntryAction::OpenFolder:
                    OpenFolderInExplorer(entry_.Path, state.Menu.SelectionKind, heldSite.get());
                    break;
                case TEntryAction::None:
                    break;
            }
            return S_OK;
        });
    }
    IFACEMETHODIMP GetFlags(EXPCMDFLAGS* flags) noexcept override {
        if (!flags) return E_POINTER;
        *flags = entry_.Kind == TEntryKind::Separator ? ECF_ISSEPARATOR : ECF_DEFAULT;
        return S_OK;
    }
    IFACEMETHODIMP EnumSubCommands(IEnumExplorerCommand** commands) noexcept override {
        if (commands) *commands = nullptr;
        return E_NOTIMPL;
    }

protected:
    void* FindInterface(REFIID iid) noexcept override {
        return IsEqualIID(iid, IID_IExplorerCommand) ? static_cast<IExplorerCommand*>(this) : nullptr;
    }

private:
    TExplorerCommand& root_;
    com_ptr<IUnknown> rootLife_;
    const TMenuEntry entry_;
};

}  // namespace

HRESULT EnumerateSubCommands(TExplorerCommand& root, TMenuState& state, IEnumExplorerCommand** commands) {
    root.Selection(nullptr);
    RefreshMenuModel(state);
    TCommandList list;
    list.reserve(state.Menu.Entries.size());
    // The menu has one level: a group's bookmarks stand in it titled "Group › Name".
    const std::wstring* groups[GroupDepth] = {};
    for (const TMenuEntry& menuEntry : state.Menu.Entries) {
        if (menuEntry.Kind == TEntryKind::Group) {
            if (menuEntry.Level < GroupDepth) groups[menuEntry.Level] = &menuEntry.Text;
            continue;
        }
        TMenuEntry entry = menuEntry;
        if (entry.Level > 0) {
            std::wstring title;
            for (unsigned char level = 0; level < entry.Level && level < GroupDepth; ++level) {
                if (groups[level]) title += *groups[level] + L" \u203A ";
            }
            entry.Text = title + entry.Text;
        }
        auto* command = new (std::nothrow) TSubCommand(root, std::move(entry));
        if (!command) return E_OUTOFMEMORY;
        com_ptr<IExplorerCommand> held;
        command->InnerUnknown()->QueryInterface(IID_IExplorerCommand, held.put_void());
        list.push_back(std::move(held));
    }
    TCommandEnumerator* enumerator = TCommandEnumerator::Create(std::move(list));
    if (!enumerator) return E_OUTOFMEMORY;
    return enumerator->InnerUnknown()->QueryInterface(IID_IEnumExplorerCommand, reinterpret_cast<void**>(commands));
}

}  // namespace jex
