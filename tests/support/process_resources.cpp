#include "process_resources.h"

#include <psapi.h>

#include <vector>

namespace jex::test {
namespace {

// Wine's GetGuiResources reports nothing. Its GDI and USER tables, like Windows' USER table,
// accept a handle by its low word alone, so probing every low word finds each live object.
long ProbeLiveHandles(bool (*live)(UINT_PTR)) {
    long count = 0;
    for (UINT_PTR low = 1; low < 0x10000; ++low) count += live(low);
    return count;
}

bool LiveGdiObject(UINT_PTR low) { return GetObjectType(reinterpret_cast<HGDIOBJ>(low)) != 0; }
// Window handles are visible to every process of the desktop, so only this process's count;
// a menu of another process is not a menu here.
bool LiveMenuOrWindow(UINT_PTR low) {
    if (IsMenu(reinterpret_cast<HMENU>(low))) return true;
    const auto window = reinterpret_cast<HWND>(low);
    DWORD owner = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &owner) && owner == GetCurrentProcessId();
}

// Wine's GetProcessHandleCount gives 0; kernel handles are multiples of 4.
long ProbeKernelHandles() {
    long count = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
    }
    return count;
}

// Wine's PrivateUsage is 0: committed private memory, region by region.
long long CommittedPrivateBytes() {
    long long bytes = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += static_cast<long long>(region.RegionSize);
        if (region.RegionSize == 0) break;
    }
    return bytes;
}

long long HeapBusyBytes() {
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    long long busy = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return busy;
}

}  // namespace

TProcessResources MeasureProcessResources() {
    TProcessResources resources;
    const HANDLE process = GetCurrentProcess();
    resources.GdiObjects = static_cast<long>(GetGuiResources(process, GR_GDIOBJECTS));
    resources.UserObjects = static_cast<long>(GetGuiResources(process, GR_USEROBJECTS));
    if (resources.GdiObjects == 0) resources.GdiObjects = ProbeLiveHandles(LiveGdiObject);
    if (resources.UserObjects == 0) resources.UserObjects = ProbeLiveHandles(LiveMenuOrWindow);
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    resources.Handles = handles ? static_cast<long>(handles) : ProbeKernelHandles();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        resources.PrivateBytes = static_cast<long long>(memory.PrivateUsage);
    if (resources.PrivateBytes == 0) resources.PrivateBytes = CommittedPrivateBytes();
    resources.HeapBytes = HeapBusyBytes();
    return resources;
}

long FreeTlsSlots() {
    std::vector<DWORD> slots;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) slots.push_back(slot);
    for (const DWORD slot : slots) TlsFree(slot);
    return static_cast<long>(slots.size());
}

std::string Describe(const TProcessResources& r) {
    return "GDI " + std::to_string(r.GdiObjects) + ", USER " + std::to_string(r.UserObjects) + ", handles " +
           std::to_string(r.Handles) + ", private bytes " + std::to_string(r.PrivateBytes) + ", heap bytes " +
           std::to_string(r.HeapBytes);
}

}  // namespace jex::test
