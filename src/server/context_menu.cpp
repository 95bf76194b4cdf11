#include "server/context_menu.h"

#include "menu/commands.h"
#include "menu/menu_builder.h"
#include "menu/selection.h"
#include "platform/critical_errors.h"
#include "platform/result.h"

namespace jex {

void* TContextMenu::FindInterface(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IContextMenu)) return static_cast<IContextMenu*>(this);
    if (IsEqualIID(iid, IID_IShellExtInit)) return static_cast<IShellExtInit*>(this);
    if (IsEqualIID(iid, IID_IObjectWithSite)) return static_cast<IObjectWithSite*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
}

IFACEMETHODIMP TContextMenu::InterfaceSupportsErrorInfo(REFIID iid) noexcept {
    return IsEqualIID(iid, IID_IUnknown) || FindInterface(iid) ? S_OK : S_FALSE;
}

IFACEMETHODIMP TContextMenu::Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, HKEY) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    return NoThrowCall([&] { return CaptureSelection(pidlFolder, dataObject, FState); });
}

IFACEMETHODIMP TContextMenu::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                              UINT uFlags) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    return NoThrowCall([&] { return BuildMenu(FState, hmenu, indexMenu, idCmdFirst, idCmdLast, uFlags); });
}

IFACEMETHODIMP TContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    return NoThrowCall([&] {
        // The host may take its site away while a wizard's wait dispatches its messages.
        const com_ptr<IUnknown> site = FSite;
        return InvokeMenuCommand(FState, info, site.get());
    });
}

IFACEMETHODIMP TContextMenu::GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* name, UINT cchMax) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    return NoThrowCall([&] { return GetMenuCommandString(FState, idCmd, uType, name, cchMax); });
}

IFACEMETHODIMP TContextMenu::SetSite(IUnknown* site) noexcept {
    FSite.reset();
    if (site) site->QueryInterface(IID_IUnknown, FSite.put_void());
    return S_OK;
}

IFACEMETHODIMP TContextMenu::GetSite(REFIID iid, void** site) noexcept {
    if (!site) return E_POINTER;
    *site = nullptr;
    if (!FSite) return E_FAIL;
    return FSite->QueryInterface(iid, site);
}

}  // namespace jex
