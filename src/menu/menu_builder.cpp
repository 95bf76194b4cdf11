#include "menu/menu_builder.h"

namespace jex {

// Nothing to add yet: the result of a menu with no items.
HRESULT BuildMenu(HMENU, UINT, UINT, UINT, UINT) { return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0); }

}  // namespace jex
