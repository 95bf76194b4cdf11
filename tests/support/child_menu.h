#pragma once
// One menu of the module built in a child process (child_entry.h), over an install folder the
// parent filled: for builds and commands that may hang or crash the host.
#include <string>
#include <vector>

#include "child_process.h"

namespace jex::test {

struct TChildMenu {
    TProcessResult Process;
    // What the child reported: QueryContextMenu's result, the bookmark items' texts, and
    // InvokeCommand's result when a bookmark was chosen.
    bool Queried = false;
    std::vector<std::wstring> Bookmarks;
    bool Invoked = false;
    HRESULT InvokeResult = E_UNEXPECTED;
    // The child reached the end of its work. (Its exit code does not tell: under Wine a
    // process that overflowed its stack inside a job was seen to end with 0.)
    bool Completed = false;
};

// Records installFolder, loads the module, initialises an object on the background of folder
// and builds its menu; then, when chosen is given, invokes that bookmark's item and dispatches
// messages for a second and a half.
TChildMenu RunMenuInChild(const std::wstring& installFolder, const std::wstring& folder, const std::wstring& chosen = {},
                         DWORD timeoutMs = 60000);

}  // namespace jex::test
