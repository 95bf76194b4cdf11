#pragma once
// The shell's item lists and the texts it hands out in task memory, and an item list's bytes as
// a key of kept answers.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/unique_handle.h"

namespace jex {

inline void FreeItemList(ITEMIDLIST* list) noexcept { CoTaskMemFree(list); }
using unique_item_list = unique_any<null_handle_traits<ITEMIDLIST*, FreeItemList>>;
inline void FreeTaskText(wchar_t* text) noexcept { CoTaskMemFree(text); }
using unique_task_text = unique_any<null_handle_traits<wchar_t*, FreeTaskText>>;

// The whole file-system path an item list names, however long; empty for an item without one
// (This PC, a namespace extension's folder).
std::wstring FileSystemPathOf(PCIDLIST_ABSOLUTE list);

// The list's bytes, whole, as a string: the same list gives the same key.
std::wstring ItemListKey(PCUIDLIST_ABSOLUTE list);

}  // namespace jex
