#include "store/shortcut_wizard.h"

namespace jex {

void AddBookmark() {}
BOOL CALLBACK FillShortcutWizard(HWND, LPARAM) { return TRUE; }

}  // namespace jex
