#pragma once
#include <windows.h>
#include <shlobj.h>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "server/work.h"

namespace jex {

// The context-menu object. It carries its path buffer and the site its host gave it; everything
// else a menu needs between shell calls lives in the module-wide state.
class TContextMenu final : public ComObjectOf<IContextMenu, IShellExtInit, ISupportErrorInfo, IObjectWithSite> {
public:
    explicit TContextMenu(IUnknown* outer) noexcept : ComObjectOf(outer) {}

    // IContextMenu
    IFACEMETHODIMP QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) noexcept override;
    IFACEMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override;
    IFACEMETHODIMP GetCommandString(UINT_PTR idCmd, UINT uType, UINT* reserved, CHAR* name, UINT cchMax) noexcept override;

    // IShellExtInit
    IFACEMETHODIMP Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, HKEY progId) noexcept override;

    // ISupportErrorInfo
    IFACEMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) noexcept override;

    // IObjectWithSite
    IFACEMETHODIMP SetSite(IUnknown* site) noexcept override;
    IFACEMETHODIMP GetSite(REFIID iid, void** ppv) noexcept override;

protected:
    void* FindInterface(REFIID iid) noexcept override;

private:
    char FPathBuffer[PathBufferSize] = {};
    com_ptr<IUnknown> FSite;
};

}  // namespace jex
