#pragma once
// A context-menu object of a loaded jex.dll driven the way the shell drives it: created
// through the class factory, initialised on a folder's background, asked for its menu.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/com_ptr.h"

namespace jex::test {

class JexModule;

// The module's class factory, or empty.
com_ptr<IClassFactory> ContextMenuFactoryOf(const JexModule& module);

class DrivenContextMenu {
public:
    static constexpr UINT FirstCommandId = 100;
    static constexpr UINT LastCommandId = 0x7FFF;

    explicit DrivenContextMenu(IClassFactory* factory);

    bool created() const noexcept { return bool(menu_); }
    // IShellExtInit::Initialize with the folder's item list and no data object.
    HRESULT InitializeOnBackground(const std::string& folder);
    // IContextMenu::QueryContextMenu into host at position 0.
    HRESULT Query(HMENU host, UINT flags = CMF_NORMAL);
    HRESULT CommandString(UINT offset, UINT type, char* buffer, UINT count);
    IContextMenu* get() const noexcept { return menu_.get(); }

private:
    com_ptr<IShellExtInit> init_;
    com_ptr<IContextMenu> menu_;
};

}  // namespace jex::test
