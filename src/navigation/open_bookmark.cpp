#include "navigation/open_bookmark.h"

namespace jex {

void OpenBookmark() {}

}  // namespace jex
