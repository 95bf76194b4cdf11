#pragma once
// One menu as the shell builds it: a new context-menu object of the factory, initialised on a
// folder's background, asked for its items.
#include <objbase.h>

#include <string>

namespace bench {

bool BuildOneMenu(IClassFactory* factory, const std::string& folder);

}  // namespace bench
