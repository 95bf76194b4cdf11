#pragma once
// One menu as the shell builds it: a new context-menu object of the factory, initialised on a
// folder's background, asked for its items. The host already holds the folder's item list and
// its own popup menu; only the module's calls (and the end of the host menu, which takes the
// module's items with it) are timed.
#include <windows.h>
#include <shlobj.h>

#include <string>

namespace bench {

class HostFolder {
public:
    explicit HostFolder(const std::string& path);
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    PCIDLIST_ABSOLUTE itemList() const noexcept { return itemList_; }

private:
    PIDLIST_ABSOLUTE itemList_;
};

// The seconds the module took for one menu in the folder, or a negative figure when a call failed.
double BuildOneMenu(IClassFactory* factory, const HostFolder& folder);

}  // namespace bench
