#pragma once
// A context-menu object of a loaded jex.dll driven the way the shell drives it: created
// through the class factory, initialised on a folder's background or on selected items,
// asked for its menu, its help texts and its commands.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace jex::test {

class TJexModule;

// An item list the shell made for us (ILCreateFromPathW, SHParseDisplayName).
using unique_item_list = unique_any<null_handle_traits<PIDLIST_ABSOLUTE, ILFree>>;

// The module's class factory, or empty.
com_ptr<IClassFactory> ContextMenuFactoryOf(const TJexModule& module);

class TDrivenContextMenu {
public:
    static constexpr UINT FirstCommandId = 100;
    static constexpr UINT LastCommandId = 0x7FFF;

    explicit TDrivenContextMenu(IClassFactory* factory);

    bool created() const noexcept { return bool(menu_); }
    // IShellExtInit::Initialize with the folder's item list and no data object.
    HRESULT InitializeOnBackground(const std::string& folder);
    HRESULT InitializeOnBackground(const std::wstring& folder);
    HRESULT InitializeOnBackground(PCIDLIST_ABSOLUTE folder);
    // IShellExtInit::Initialize with the data object that the folder of the items gives for
    // them (IShellFolder::GetUIObjectOf), as Explorer does for a selection.
    HRESULT InitializeOnItems(const std::vector<std::wstring>& paths);
    // IContextMenu::QueryContextMenu into host at position index.
    HRESULT Query(HMENU host, UINT flags = CMF_NORMAL, UINT index = 0);
    HRESULT CommandString(UINT offset, UINT type, char* buffer, UINT count);
    // GCS_HELPTEXTW and GCS_HELPTEXTA of an offset; "<GetCommandString failed: 0x...>" when the
    // call fails.
    std::wstring HelpTextW(UINT offset);
    std::string HelpTextA(UINT offset);
    // IContextMenu::InvokeCommand with the offset as the verb, as the shell does when an item
    // is chosen.
    HRESULT Invoke(UINT offset);
    IContextMenu* get() const noexcept { return menu_.get(); }

private:
    com_ptr<IShellExtInit> init_;
    com_ptr<IContextMenu> menu_;
};

}  // namespace jex::test
