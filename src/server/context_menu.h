#pragma once
#include <windows.h>
#include <shlobj.h>

#include "menu/menu_state.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"

namespace jex {

// The context-menu object. Each keeps what it was initialised on and what its menu showed, so
// InvokeCommand and GetCommandString answer from this object's menu alone.
class TContextMenu final : public TComObjectOf<IContextMenu, IShellExtInit, IObjectWithSite, ISupportErrorInfo> {
public:
    explicit TContextMenu(IUnknown* outer) noexcept : TComObjectOf(outer) {}

    // IContextMenu
    IFACEMETHODIMP QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) noexcept override;
    IFACEMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override;
    IFACEMETHODIMP GetCommandString(UINT_PTR idCmd, UINT uType, UINT* reserved, CHAR* name, UINT cchMax) noexcept override;

    // IShellExtInit
    IFACEMETHODIMP Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, HKEY progId) noexcept override;

    // IObjectWithSite
    IFACEMETHODIMP SetSite(IUnknown* site) noexcept override;
    IFACEMETHODIMP GetSite(REFIID iid, void** site) noexcept override;

    // ISupportErrorInfo
    IFACEMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) noexcept override;

    TMenuState& MenuState() noexcept { return FState; }

protected:
    void* FindInterface(REFIID iid) noexcept override;

private:
    TMenuState FState;
    com_ptr<IUnknown> FSite;
};

}  // namespace jex
