/*
 * Starts a program with its output on a pipe and gathers that output until the program ends or the
 * deadline passes. Run holds the common part and takes a callable that does the actual
 * CreateProcess, so the narrow variant without a job and the wide variant with one share the same
 * loop. With a job the callable must create the process suspended, since Run assigns it to the job
 * and then resumes it.
 */
#include "child_process.h"

#include <vector>

#include "platform/unique_handle.h"

namespace jex::test {
namespace {

void Drain(HANDLE pipe, std::string& output) {
    DWORD available = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would stop the caller
    // from checking its deadline. The peek fails once the pipe is broken and empty, and that ends
    // the loop too.
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) || read == 0) return;
        output.append(buffer, read);
    }
}

template <typename Char>
std::basic_string<Char> QuotedIfNeeded(const std::basic_string<Char>& argument) {
    // The closing zero lets the array serve as a string for find_first_of. An empty argument is
    // quoted as well, since it would otherwise vanish from the command line.
    const Char special[] = {' ', '\t', '"', 0};
    if (!argument.empty() && argument.find_first_of(special) == std::basic_string<Char>::npos) return argument;
    return std::basic_string<Char>(1, '"') + argument + std::basic_string<Char>(1, '"');
}

// Starts the program with its output on a pipe (suspended when a job is to take it), then
// collects that output until it ends or the deadline passes.
template <typename Start>
TProcessResult Run(Start&& start, HANDLE job, DWORD timeoutMs) {
    TProcessResult result;
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    unique_handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0)) return result;
    // The child should inherit the write end alone, so the read end is taken out of inheritance.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    PROCESS_INFORMATION info = {};
    if (!start(writeEnd.get(), info)) return result;
    result.Started = true;
    const unique_handle process(info.hProcess);
    const unique_handle thread(info.hThread);
    // The parent's copy of the write end goes as soon as the child has its own; while it stayed
    // open the pipe could never report that its writers were gone.
    writeEnd.reset();
    if (job) {
        // The process is still suspended here, so it cannot start a descendant outside the job. If
        // the assignment fails it is ended without having run.
        if (!AssignProcessToJobObject(job, process.get())) {
            TerminateProcess(process.get(), 1);
            result.Started = false;
            return result;
        }
        ResumeThread(thread.get());
    }

    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The pipe has to be emptied on each round, because a child blocked on a full pipe would
        // never finish. The wait below doubles as the 10 ms pause between rounds.
        Drain(readEnd.get(), result.Output);
        if (WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) {
            result.Finished = true;
            break;
        }
        if (GetTickCount64() >= deadline) {
            // Ending the job takes the descendants too; the call after it covers a run without a
            // job. Termination is asynchronous, so the wait lets the process end before its exit
            // code is read.
            if (job) TerminateJobObject(job, 1);
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 5000);
            break;
        }
    }
    // Picks up what was written between the last round and the end of the process.
    Drain(readEnd.get(), result.Output);
    GetExitCodeProcess(process.get(), &result.ExitCode);
    std::string lines;
    // Done on the whole output, because a "\r\n" pair may be split between two reads. "a\r\nb"
    // becomes "a\nb", while a lone '\r' stays.
    for (size_t i = 0; i < result.Output.size(); ++i)
        if (!(result.Output[i] == '\r' && i + 1 < result.Output.size() && result.Output[i + 1] == '\n')) lines += result.Output[i];
    result.Output = lines;
    if (job) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr) &&
            accounting.TotalProcesses > 0)
            result.ProcessesStarted = accounting.TotalProcesses - 1;
    }
    return result;
}

}  // namespace

std::string Quoted(const std::string& argument) { return QuotedIfNeeded(argument); }
std::wstring Quoted(const std::wstring& argument) { return QuotedIfNeeded(argument); }

TProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs) {
    return Run(
        [&](HANDLE output, PROCESS_INFORMATION& info) {
            STARTUPINFOA startup = {};
            startup.cb = sizeof(startup);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output;
            startup.hStdError = output;
            std::vector<char> line(commandLine.begin(), commandLine.end());
            line.push_back('\0');
            return CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info) != FALSE;
        },
        nullptr, timeoutMs);
}

TProcessResult RunProcessInJob(const std::wstring& commandLine, DWORD timeoutMs) {
    const unique_handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return {};
    // Whatever is still running when the test is done ends with it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    // The job handle closes when this function returns, after Run has read the accounting, and
    // that ends the remaining processes.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return Run(
        [&](HANDLE output, PROCESS_INFORMATION& info) {
            STARTUPINFOW startup = {};
            startup.cb = sizeof(startup);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output;
            startup.hStdError = output;
            // CreateProcessW may write into its command line, so it gets a private,
            // null-terminated copy.
            std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
            line.push_back(L'\0');
            return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                                  &info) != FALSE;
        },
        job.get(), timeoutMs);
}

}  // namespace jex::test
