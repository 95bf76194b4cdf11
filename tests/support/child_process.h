#pragma once
// Runs another program of the prefix (regsvr32, the shell host) and collects what it prints.
#include <windows.h>

#include <string>

namespace jex::test {

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: killed at the deadline
    DWORD exitCode = 0;
    std::string output;     // standard output and standard error, interleaved; "\r\n" read as "\n"
};

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);

// The argument quoted for a command line when it needs to be.
std::string Quoted(const std::string& argument);

}  // namespace jex::test
