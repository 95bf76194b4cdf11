#pragma once
// What the shell hands a context-menu handler: the data object of selected items and the
// item list of a folder whose background was clicked, made from file-system paths.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace jex::host {

inline void FreeItemList(ITEMIDLIST* list) noexcept { CoTaskMemFree(list); }
using unique_item_list = unique_any<null_handle_traits<ITEMIDLIST*, FreeItemList>>;

// The absolute item list of a path (a folder, a file, a drive root).
HRESULT ItemListForPath(const std::string& path, unique_item_list& list);
// The item list of the desktop folder.
HRESULT DesktopItemList(unique_item_list& list);

// IShellFolder::GetUIObjectOf(IID_IDataObject) on the folder of the first item, as Explorer
// does for a selection; every item must lie in that same folder.
HRESULT DataObjectForItems(const std::vector<std::string>& paths, com_ptr<IDataObject>& dataObject);

}  // namespace jex::host
