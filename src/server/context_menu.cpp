#include "server/context_menu.h"

#include <new>

#include "menu/commands.h"
#include "menu/menu_builder.h"
#include "menu/selection.h"

namespace jex {
namespace {

// Every shell call is a no-throw boundary, holding the module's lock.
template <typename Call>
HRESULT ShellCall(Call&& call) noexcept {
    try {
        work::ShellCallLock lock;
        return call();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

void* TContextMenu::FindInterface(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IContextMenu)) return static_cast<IContextMenu*>(this);
    if (IsEqualIID(iid, IID_IShellExtInit)) return static_cast<IShellExtInit*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_IObjectWithSite)) return static_cast<IObjectWithSite*>(this);
    return nullptr;
}

IFACEMETHODIMP TContextMenu::InterfaceSupportsErrorInfo(REFIID iid) noexcept {
    return IsEqualIID(iid, IID_IUnknown) || FindInterface(iid) ? S_OK : S_FALSE;
}

IFACEMETHODIMP TContextMenu::Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, HKEY) noexcept {
    return ShellCall([&] { return CaptureSelection(pidlFolder, dataObject, FPathBuffer); });
}

IFACEMETHODIMP TContextMenu::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                              UINT uFlags) noexcept {
    return ShellCall([&] { return BuildMenu(hmenu, indexMenu, idCmdFirst, idCmdLast, uFlags); });
}

IFACEMETHODIMP TContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept {
    return ShellCall([&] { return InvokeMenuCommand(info, FSite.get()); });
}

IFACEMETHODIMP TContextMenu::SetSite(IUnknown* site) noexcept {
    if (site) site->AddRef();
    FSite = com_ptr<IUnknown>::attach(site);
    return S_OK;
}

IFACEMETHODIMP TContextMenu::GetSite(REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return FSite ? FSite->QueryInterface(iid, ppv) : E_FAIL;
}

IFACEMETHODIMP TContextMenu::GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* name, UINT cchMax) noexcept {
    return ShellCall([&] { return GetMenuCommandString(idCmd, uType, name, cchMax); });
}

}  // namespace jex
