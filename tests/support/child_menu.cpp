/*
 * Runs one context menu in a child process and brings the outcome back to the parent. BuildMenu is
 * the child's half and prints a line to standard output after each stage; RunMenuInChild is the
 * parent's half and parses those lines into a TChildMenu. The line prefixes are the protocol
 * between them, so both halves have to change together. A child that dies midway still leaves the
 * results of the stages it had passed.
 */
#include "child_menu.h"

#include <cstdio>
#include <cstdlib>

#include "bookmark_install.h"
#include "child_entry.h"
#include "driven_context_menu.h"
#include "jex_module.h"
#include "menu_entries.h"
#include "platform/unique_handle.h"
#include "wide_text.h"

namespace jex::test {
namespace {

void Report(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    // Standard output is a pipe here and would be buffered; without the flush a crash would take
    // the lines already reported with it.
    std::fflush(stdout);
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Exit codes 2 to 6 tell which stage failed: arguments, redirect, module load, initialisation, or
// finding the chosen bookmark.
int BuildMenu(const std::vector<std::wstring>& arguments) {
    if (arguments.size() < 2) return 2;
    // The redirect has to be in place before the module loads, because a new install folder takes
    // effect at load. Being declared first, it also outlives the module.
    TInstallFolderRedirect redirect;
    if (!redirect.active() || !redirect.Set(arguments[0])) return 3;
    TJexModule module;
    if (!module.loaded()) return 4;
    {
        // The inner block destroys the menu objects before "completed" is printed, so a crash or
        // hang while they are released also shows up as an unfinished child.
        TDrivenContextMenu menu(ContextMenuFactoryOf(module).get());
        const unique_hmenu host(CreatePopupMenu());
        if (menu.InitializeOnBackground(arguments[1]) != S_OK) return 5;
        const HRESULT queried = menu.Query(host.get());
        Report("queried " + Hex(queried));
        const std::vector<TShownEntry> items = BookmarkItems(BookmarkMenuEntries(host.get(), TDrivenContextMenu::FirstCommandId));
        for (const TShownEntry& item : items) Report("bookmark " + Utf8(item.Text));
        if (arguments.size() > 2) {
            const int offset = OffsetOf(items, arguments[2]);
            if (offset < 0) return 6;
            Report("invoked " + Hex(menu.Invoke(static_cast<UINT>(offset))));
            // Whatever the command left for the message loop (timers, posted messages) or for
            // another thread runs before the child calls its work done.
            const ULONGLONG until = GetTickCount64() + 1500;
            MSG message;
            while (GetTickCount64() < until) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                Sleep(10);
            }
        }
    }
    Report("completed");
    return 0;
}

// Must carry the same name that RunMenuInChild passes to RunChild.
const TChildEntry buildMenu("build-menu", BuildMenu);

// Leaves rest untouched when the prefix does not match.
bool StartsWith(const std::string& line, const std::string& prefix, std::string& rest) {
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    rest = line.substr(prefix.size());
    return true;
}

std::wstring FromUtf8(const std::string& text) {
    // The first call only measures. Empty or unconvertible text gives 0, and the result is then an
    // empty string.
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

}  // namespace

TChildMenu RunMenuInChild(const std::wstring& installFolder, const std::wstring& folder, const std::wstring& chosen,
                         DWORD timeoutMs) {
    TChildMenu result;
    std::vector<std::wstring> arguments{installFolder, folder};
    // Left out when empty: the child takes a third argument as the request to invoke an item.
    if (!chosen.empty()) arguments.push_back(chosen);
    result.Process = RunChild("build-menu", arguments, timeoutMs);
    size_t start = 0;
    const std::string& output = result.Process.Output;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        // A last line without a newline, as a killed child may leave, is taken up to the end of
        // the output.
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        std::string rest;
        // The value is parsed as unsigned because failure codes have the top bit set: "0x80004005"
        // does not fit a 32-bit signed long, but cast to HRESULT it becomes negative and so reads
        // as a failure.
        if (StartsWith(line, "queried ", rest)) result.Queried = SUCCEEDED(static_cast<HRESULT>(std::strtoul(rest.c_str(), nullptr, 16)));
        if (StartsWith(line, "bookmark ", rest)) result.Bookmarks.push_back(FromUtf8(rest));
        if (line == "completed") result.Completed = true;
        if (StartsWith(line, "invoked ", rest)) {
            result.Invoked = true;
            result.InvokeResult = static_cast<HRESULT>(std::strtoul(rest.c_str(), nullptr, 16));
        }
    }
    return result;
}

}  // namespace jex::test
