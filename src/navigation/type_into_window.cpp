#include "navigation/type_into_window.h"

namespace jex {

BOOL CALLBACK TypeIntoEditChild(HWND, LPARAM) { return TRUE; }
void CALLBACK RestoreEditText(HWND, UINT, UINT_PTR, DWORD) {}

}  // namespace jex
