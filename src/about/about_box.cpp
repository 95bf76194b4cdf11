#include "about/about_box.h"

namespace jex {

void RunAboutBox() {}

}  // namespace jex
