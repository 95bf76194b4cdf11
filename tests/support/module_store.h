#pragma once
// The jex.dll of this build loaded over a bookmarks folder of its own (HKEY_CURRENT_USER
// redirected, see bookmark_install.h), with the steps that tests of the store through the
// module's COM surface take: fill the folder with real files, build a menu, read it back.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "bookmark_install.h"
#include "driven_context_menu.h"
#include "jex_module.h"
#include "menu_entries.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "temp_folder.h"

namespace jex::test {

// One menu of one context-menu object, as the shell built it.
struct TBuiltMenu {
    explicit TBuiltMenu(IClassFactory* factory) : Object(factory), Host(CreatePopupMenu()) {}

    // Reads the host menu back after a query.
    void Read();

    TDrivenContextMenu Object;
    unique_hmenu Host;
    HRESULT Initialized = E_UNEXPECTED;
    HRESULT Queried = E_UNEXPECTED;
    std::vector<TShownEntry> Entries;    // the "Bookmarks" popup
    std::vector<TShownEntry> Bookmarks;  // its bookmark items
};

class TModuleStore {
public:
    // The install folder is installName (a wide name, recorded as a wide REG_SZ) inside a new
    // temporary folder, or inside a new folder of parent (which ends with a backslash; the
    // folder goes with the store).
    explicit TModuleStore(const std::wstring& installName = L"Jex", const std::wstring& parent = {});
    ~TModuleStore();
    TModuleStore(const TModuleStore&) = delete;
    TModuleStore& operator=(const TModuleStore&) = delete;

    // Folders made, install folder recorded, module loaded.
    bool ready() const noexcept { return bool(factory_); }
    const std::wstring& installFolder() const noexcept { return install_; }
    // Ends with a backslash.
    const std::wstring& bookmarksFolder() const noexcept { return bookmarks_; }
    IClassFactory* factory() const noexcept { return factory_.get(); }
    HMODULE module() const noexcept { return module_ ? module_->handle() : nullptr; }
    // The factory of Windows 11's own menu command, from the same module.
    IClassFactory* commandFactory() const noexcept { return commandFactory_.get(); }

    // A new folder outside the bookmarks folder; its path.
    std::wstring Target(const std::wstring& name) const;
    // name + ".lnk" in the bookmarks folder, a shell link to target saved through IShellLinkW;
    // its path (empty when it could not be saved).
    std::wstring Link(const std::wstring& name, const std::wstring& target) const;
    // name + ".url" in the bookmarks folder, the accepted three-line form; its path.
    std::wstring Url(const std::wstring& name, const std::string& url) const;
    std::wstring LinkFile(const std::wstring& name) const { return bookmarks_ + name + L".lnk"; }
    std::wstring UrlFile(const std::wstring& name) const { return bookmarks_ + name + L".url"; }

    // A new object initialised on the folder's background (or on the items, through their
    // data object), its menu built into an empty host menu.
    std::unique_ptr<TBuiltMenu> MenuOnBackground(const std::wstring& folder) const;
    std::unique_ptr<TBuiltMenu> MenuOnItems(const std::vector<std::wstring>& paths) const;

private:
    TInstallFolderRedirect redirect_;
    TTempFolder root_;
    std::wstring ownFolder_;
    std::wstring install_;
    std::wstring bookmarks_;
    std::wstring targets_;
    std::unique_ptr<TJexModule> module_;
    // Released before the module is unloaded.
    com_ptr<IClassFactory> factory_;
    com_ptr<IClassFactory> commandFactory_;
};

// The root of a drive letter that no drive of the prefix uses (after the test drives).
std::wstring AbsentDriveRoot();

}  // namespace jex::test
