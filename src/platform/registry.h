#pragma once
// The few registry operations the module needs, with owned keys.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace jex::registry {

// Opens an existing key for reading; an empty handle when it cannot be opened.
unique_hkey OpenForRead(HKEY root, const char* path) noexcept;

// The text of a REG_SZ or REG_EXPAND_SZ value, unexpanded. False for a missing value or any
// other type; an empty value gives true and an empty text.
bool ReadWideString(HKEY key, const wchar_t* name, std::wstring& text);

// A REG_DWORD value. False for a missing value or any other type.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) noexcept;

// Creates or opens root\path and sets the value (empty name: the default value) to text as
// REG_SZ, stored with its NUL. The registry's status of the creation or of the setting that
// failed, as an HRESULT.
HRESULT CreateKeyAndSetString(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* text) noexcept;

}  // namespace jex::registry
