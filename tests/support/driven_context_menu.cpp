#include "driven_context_menu.h"

#include "jex_module.h"
#include "module/shared_state.h"
#include "wide_text.h"

namespace jex::test {
namespace {

// A text no help text can be, so that a comparison with the expected text fails and says why.
std::string FailedCall(HRESULT hr) {
    char text[64];
    wsprintfA(text, "<GetCommandString failed: 0x%08lX>", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace

com_ptr<IClassFactory> ContextMenuFactoryOf(const TJexModule& module) {
    com_ptr<IClassFactory> factory;
    module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void());
    return factory;
}

TDrivenContextMenu::TDrivenContextMenu(IClassFactory* factory) {
    if (!factory || FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, init_.put_void()))) return;
    init_.query_to(IID_IContextMenu, menu_);
}

HRESULT TDrivenContextMenu::InitializeOnBackground(const std::string& folder) {
    return InitializeOnBackground(Widen(folder));
}

HRESULT TDrivenContextMenu::InitializeOnBackground(const std::wstring& folder) {
    const unique_item_list list(ILCreateFromPathW(folder.c_str()));
    return list ? InitializeOnBackground(list.get()) : E_FAIL;
}

HRESULT TDrivenContextMenu::InitializeOnBackground(PCIDLIST_ABSOLUTE folder) {
    return init_ ? init_->Initialize(folder, nullptr, nullptr) : E_UNEXPECTED;
}

HRESULT TDrivenContextMenu::InitializeOnItems(const std::vector<std::wstring>& paths) {
    if (!init_) return E_UNEXPECTED;
    if (paths.empty()) return E_INVALIDARG;
    std::vector<unique_item_list> lists;
    for (const std::wstring& path : paths) {
        unique_item_list list;
        const HRESULT hr = SHParseDisplayName(path.c_str(), nullptr, list.put(), 0, nullptr);
        if (FAILED(hr)) return hr;
        lists.push_back(std::move(list));
    }
    com_ptr<IShellFolder> parent;
    PCUITEMID_CHILD first = nullptr;
    HRESULT hr = SHBindToParent(lists[0].get(), IID_IShellFolder, parent.put_void(), &first);
    com_ptr<IDataObject> data;
    if (SUCCEEDED(hr)) {
        std::vector<PCUITEMID_CHILD> children{first};
        for (size_t i = 1; i < lists.size(); ++i) children.push_back(ILFindLastID(lists[i].get()));
        hr = parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject, nullptr,
                                   data.put_void());
    }
    if (FAILED(hr)) return hr;
    return init_->Initialize(nullptr, data.get(), nullptr);
}

HRESULT TDrivenContextMenu::Query(HMENU host, UINT flags, UINT index) {
    return menu_ ? menu_->QueryContextMenu(host, index, FirstCommandId, LastCommandId, flags) : E_UNEXPECTED;
}

HRESULT TDrivenContextMenu::CommandString(UINT offset, UINT type, char* buffer, UINT count) {
    return menu_ ? menu_->GetCommandString(offset, type, nullptr, buffer, count) : E_UNEXPECTED;
}

std::wstring TDrivenContextMenu::HelpTextW(UINT offset) {
    wchar_t text[1024] = L"";
    const HRESULT hr = CommandString(offset, GCS_HELPTEXTW, reinterpret_cast<char*>(text), ARRAYSIZE(text));
    if (FAILED(hr)) return Widen(FailedCall(hr));
    text[ARRAYSIZE(text) - 1] = L'\0';
    return text;
}

std::string TDrivenContextMenu::HelpTextA(UINT offset) {
    char text[2048] = "";
    const HRESULT hr = CommandString(offset, GCS_HELPTEXTA, text, sizeof text);
    if (FAILED(hr)) return FailedCall(hr);
    text[sizeof text - 1] = '\0';
    return text;
}

HRESULT TDrivenContextMenu::Invoke(UINT offset) {
    if (!menu_) return E_UNEXPECTED;
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.nShow = SW_SHOWNORMAL;
    return menu_->InvokeCommand(&info);
}

}  // namespace jex::test
