/*
 * Lets the test program start itself again to run one registered function. RunChild puts the
 * entry's name in a switch as the first argument; in the new process RunChildEntryIfAsked
 * recognises that switch, looks the name up and calls the function with the remaining arguments.
 * Both sides share a map filled during static initialisation, so main has to ask after that.
 */
#include "child_entry.h"

#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <map>

namespace jex::test {
namespace {

constexpr wchar_t EntrySwitch[] = L"--jex-child=";

// A function-local static is built on first use, so entries registered from other source files
// work whatever order their initialisers run in.
std::map<std::string, TChildMain>& Entries() {
    static std::map<std::string, TChildMain> entries;
    return entries;
}

std::wstring ThisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520, ...) and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

TChildEntry::TChildEntry(const char* name, TChildMain main) { Entries()[name] = main; }

TProcessResult RunChild(const char* name, const std::vector<std::wstring>& arguments, DWORD timeoutMs) {
    // The name is widened character by character here and narrowed the same way in the child, so
    // entry names should be plain ASCII.
    std::wstring line = Quoted(ThisProgram()) + L" " + EntrySwitch + std::wstring(name, name + strlen(name));
    for (const std::wstring& argument : arguments) line += L" " + Quoted(argument);
    return RunProcessInJob(line, timeoutMs);
}

bool RunChildEntryIfAsked(int& exitCode) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return false;
    const std::wstring first = count > 1 ? argv[1] : L"";
    // With fewer than two arguments the range starts at its own end and the vector is empty.
    std::vector<std::wstring> arguments(argv + (count > 2 ? 2 : count), argv + count);
    LocalFree(argv);
    if (first.compare(0, wcslen(EntrySwitch), EntrySwitch) != 0) return false;
    const std::wstring wideName = first.substr(wcslen(EntrySwitch));
    const auto entry = Entries().find(std::string(wideName.begin(), wideName.end()));
    // An unknown name still counts as a request: the exit code is 125 and the caller gets true.
    exitCode = entry == Entries().end() ? 125 : entry->second(arguments);
    return true;
}

}  // namespace jex::test
