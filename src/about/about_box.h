#pragma once

namespace jex {

// Shows the About box modally, one at a time per logon.
void RunAboutBox();

}  // namespace jex
