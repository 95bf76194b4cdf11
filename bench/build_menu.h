#pragma once
// One menu as the shell builds it: a new context-menu object of the factory, initialised on a
// folder's background, asked for its items. The host already holds the folder's item list and
// its own popup menu; only the module's calls (and the end of the host menu, which takes the
// module's items with it) are timed.
#include <windows.h>
#include <shlobj.h>

namespace bench {

// The seconds the module took for one menu in the folder, or a negative figure when a call failed.
double BuildOneMenu(IClassFactory* factory, PCIDLIST_ABSOLUTE folder);

}  // namespace bench
