/*
 * Counts the shell link objects a module creates by replacing CoCreateInstance in that module's
 * import table with a function that counts, optionally waits, and forwards to the real one. The
 * count, the wait and the real function's address are shared by the whole process, so counters
 * should not overlap. The destructor puts the saved address back and clears the wait.
 */
#include "support/shell_link_counter.h"

#include <shlobj.h>

#include <cstring>

namespace jex::test {
namespace {

using TCoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

TCoCreateInstanceFn realCoCreateInstance = nullptr;
volatile LONG shellLinks = 0;
volatile LONG holdMilliseconds = 0;

HRESULT WINAPI CountingCoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* ppv) {
    if (IsEqualCLSID(classId, CLSID_ShellLink)) {
        InterlockedIncrement(&shellLinks);
        if (const LONG hold = holdMilliseconds) Sleep(static_cast<DWORD>(hold));
    }
    return realCoCreateInstance(classId, outer, context, iid, ppv);
}

void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return nullptr;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
         ++import) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0) continue;
        // The loader overwrites FirstThunk with addresses, so names are read from
        // OriginalFirstThunk while slots advances in step to the matching entry.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void WriteSlot(void** slot, void* value) {
    DWORD old = 0;
    // The import table may lie in read-only memory, so it is made writable for the store and then
    // given its former protection.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

TShellLinkCounter::TShellLinkCounter(HMODULE module) {
    if (!module || !(slot_ = FindImportSlot(module, "ole32.dll", "CoCreateInstance"))) return;
    original_ = *slot_;
    // Must be set before the slot is replaced, since another thread may call through the new entry
    // at once.
    realCoCreateInstance = reinterpret_cast<TCoCreateInstanceFn>(original_);
    WriteSlot(slot_, reinterpret_cast<void*>(&CountingCoCreateInstance));
    reset();
}

TShellLinkCounter::~TShellLinkCounter() {
    if (slot_) WriteSlot(slot_, original_);
    HoldEach(0);
}

long TShellLinkCounter::count() const noexcept { return shellLinks; }
void TShellLinkCounter::reset() noexcept { InterlockedExchange(&shellLinks, 0); }
void TShellLinkCounter::HoldEach(DWORD milliseconds) noexcept {
    InterlockedExchange(&holdMilliseconds, static_cast<LONG>(milliseconds));
}

}  // namespace jex::test
