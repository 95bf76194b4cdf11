#include "tools/host/shell_selection.h"

namespace jex::host {
namespace {

std::wstring Wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(count > 0 ? count : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), count);
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace

HRESULT ItemListForPath(const std::string& path, unique_item_list& list) {
    return SHParseDisplayName(Wide(path).c_str(), nullptr, list.put(), 0, nullptr);
}

HRESULT DesktopItemList(unique_item_list& list) { return SHGetFolderLocation(nullptr, CSIDL_DESKTOP, nullptr, 0, list.put()); }

HRESULT DataObjectForItems(const std::vector<std::string>& paths, com_ptr<IDataObject>& dataObject) {
    if (paths.empty()) return E_INVALIDARG;
    std::vector<unique_item_list> absolute(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const HRESULT hr = ItemListForPath(paths[i], absolute[i]);
        if (FAILED(hr)) return hr;
    }
    com_ptr<IShellFolder> parent;
    PCUITEMID_CHILD firstChild = nullptr;
    HRESULT hr = SHBindToParent(absolute[0].get(), IID_IShellFolder, parent.put_void(), &firstChild);
    if (FAILED(hr)) return hr;
    std::vector<PCUITEMID_CHILD> children;
    children.push_back(firstChild);
    for (size_t i = 1; i < absolute.size(); ++i) children.push_back(ILFindLastID(absolute[i].get()));
    return parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject, nullptr,
                                 dataObject.put_void());
}

}  // namespace jex::host
