#pragma once
// Runs another program of the prefix (regsvr32, the shell host, this test program again) and
// collects what it prints.
#include <windows.h>

#include <string>

namespace jex::test {

struct TProcessResult {
    bool Started = false;
    bool Finished = false;  // false: killed at the deadline
    DWORD ExitCode = 0;
    std::string Output;     // standard output and standard error, interleaved; "\r\n" read as "\n"
    // RunProcessInJob: the processes that the program started in turn (its descendants).
    DWORD ProcessesStarted = 0;
};

TProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);
// The program and everything it starts run in one job object: the descendants are counted,
// and at the deadline all of them are ended.
TProcessResult RunProcessInJob(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// The argument quoted for a command line when it needs to be.
std::string Quoted(const std::string& argument);
std::wstring Quoted(const std::wstring& argument);

}  // namespace jex::test
