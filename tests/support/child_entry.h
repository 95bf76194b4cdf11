#pragma once
// Work a test hands to a child process: the test program started again on one of its entries.
// A crash or a hang there fails the test that asked, instead of taking the test program down.
#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace jex::test {

// Runs in the child, COM initialised on its thread; the result is the child's exit code.
using TChildMain = int (*)(const std::vector<std::wstring>& arguments);

// Registers an entry under a name unique in the program; declare at namespace scope.
class TChildEntry {
public:
    TChildEntry(const char* name, TChildMain main);
};

// Runs the entry in a new process of this program, in a job of its own (descendants counted,
// everything ended at the deadline).
TProcessResult RunChild(const char* name, const std::vector<std::wstring>& arguments, DWORD timeoutMs = 60000);

// For main: when the command line asks for an entry, runs it and sets its exit code.
bool RunChildEntryIfAsked(int& exitCode);

}  // namespace jex::test
