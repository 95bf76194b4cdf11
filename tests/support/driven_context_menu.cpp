#include "driven_context_menu.h"

#include "jex_module.h"
#include "server/work.h"

namespace jex::test {

com_ptr<IClassFactory> ContextMenuFactoryOf(const JexModule& module) {
    com_ptr<IClassFactory> factory;
    module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void());
    return factory;
}

DrivenContextMenu::DrivenContextMenu(IClassFactory* factory) {
    if (!factory || FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, init_.put_void()))) return;
    init_.query_to(IID_IContextMenu, menu_);
}

HRESULT DrivenContextMenu::InitializeOnBackground(const std::string& folder) {
    if (!init_) return E_UNEXPECTED;
    PIDLIST_ABSOLUTE pidl = ILCreateFromPathA(folder.c_str());
    if (!pidl) return E_FAIL;
    const HRESULT hr = init_->Initialize(pidl, nullptr, nullptr);
    ILFree(pidl);
    return hr;
}

HRESULT DrivenContextMenu::Query(HMENU host, UINT flags) {
    return menu_ ? menu_->QueryContextMenu(host, 0, FirstCommandId, LastCommandId, flags) : E_UNEXPECTED;
}

HRESULT DrivenContextMenu::CommandString(UINT offset, UINT type, char* buffer, UINT count) {
    return menu_ ? menu_->GetCommandString(offset, type, nullptr, buffer, count) : E_UNEXPECTED;
}

}  // namespace jex::test
