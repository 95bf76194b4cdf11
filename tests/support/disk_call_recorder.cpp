/*
 * Records the file calls a loaded module makes by replacing entries in its import table with
 * functions that note the call and then carry it out. The replacements are plain functions with no
 * object to refer to, so the list, the watched thread and the event are shared by the whole file
 * under one lock. Two recorders alive together would share that state, and destroying either
 * clears it. The constructor swaps the entries and the destructor puts them back; in between,
 * tests read the list or wait for a call from another thread.
 */
#include "disk_call_recorder.h"

#include "wide_text.h"

#include <cstdio>
#include <cstring>

namespace jex::test {
namespace {

SRWLOCK callsLock = SRWLOCK_INIT;
std::vector<TDiskCall> calls;
// Created by the constructor and closed by the destructor; Record and the waiting code check for
// null.
HANDLE offThreadCall = nullptr;
// Zero means that no thread is being watched, and Record then signals nothing.
DWORD watchedThread = 0;

void Record(const char* function, const wchar_t* path = nullptr) {
    const DWORD thread = GetCurrentThreadId();
    const UINT mode = GetThreadErrorMode();
    AcquireSRWLockExclusive(&callsLock);
    // A failed allocation must not throw into the module that made the call; the entry is lost,
    // but the real call still goes ahead.
    try {
        calls.push_back({function, path ? path : L"", thread, mode});
    } catch (...) {
    }
    // Signalled under the lock, which the destructor also holds while closing the handle, so the
    // event cannot be closed in between.
    if (watchedThread != 0 && thread != watchedThread && offThreadCall) SetEvent(offThreadCall);
    ReleaseSRWLockExclusive(&callsLock);
}

// Each recorder notes the call and calls the kernel's function through this program's own
// imports, which are not redirected.
HANDLE WINAPI RecordCreateFileW(LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g) {
    // Recording comes before the real call, here and in the other recorders, so the last error the
    // module reads afterwards is the one that call left.
    Record("CreateFileW", a);
    return CreateFileW(a, b, c, d, e, f, g);
}
BOOL WINAPI RecordReadFile(HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e) {
    Record("ReadFile");
    return ReadFile(a, b, c, d, e);
}
HANDLE WINAPI RecordFindFirstFileW(LPCWSTR a, LPWIN32_FIND_DATAW b) {
    Record("FindFirstFileW", a);
    return FindFirstFileW(a, b);
}
BOOL WINAPI RecordFindNextFileW(HANDLE a, LPWIN32_FIND_DATAW b) {
    Record("FindNextFileW");
    return FindNextFileW(a, b);
}
DWORD WINAPI RecordGetFileAttributesW(LPCWSTR a) {
    Record("GetFileAttributesW", a);
    return GetFileAttributesW(a);
}
BOOL WINAPI RecordGetFileAttributesExW(LPCWSTR a, GET_FILEEX_INFO_LEVELS b, LPVOID c) {
    Record("GetFileAttributesExW", a);
    return GetFileAttributesExW(a, b, c);
}
UINT WINAPI RecordGetDriveTypeW(LPCWSTR a) {
    Record("GetDriveTypeW", a);
    return GetDriveTypeW(a);
}
DWORD WINAPI RecordGetShortPathNameA(LPCSTR a, LPSTR b, DWORD c) {
    // The narrow path is widened so that the list holds a single kind of text.
    Record("GetShortPathNameA", Widen(a).c_str());
    return GetShortPathNameA(a, b, c);
}
DWORD WINAPI RecordGetShortPathNameW(LPCWSTR a, LPWSTR b, DWORD c) {
    Record("GetShortPathNameW", a);
    return GetShortPathNameW(a, b, c);
}
BOOL WINAPI RecordDeleteFileW(LPCWSTR a) {
    Record("DeleteFileW", a);
    return DeleteFileW(a);
}
BOOL WINAPI RecordCreateDirectoryW(LPCWSTR a, LPSECURITY_ATTRIBUTES b) {
    Record("CreateDirectoryW", a);
    return CreateDirectoryW(a, b);
}
HANDLE WINAPI RecordFindFirstChangeNotificationW(LPCWSTR a, BOOL b, DWORD c) {
    Record("FindFirstChangeNotificationW", a);
    return FindFirstChangeNotificationW(a, b, c);
}

// Address is untyped, so the compiler cannot check it: the replacement must have exactly the
// signature and calling convention of the function named, as the module calls it through the same
// slot.
struct TRecorder {
    const char* Function;
    void* Address;
};

const TRecorder Recorders[] = {
    {"CreateFileW", reinterpret_cast<void*>(&RecordCreateFileW)},
    {"ReadFile", reinterpret_cast<void*>(&RecordReadFile)},
    {"FindFirstFileW", reinterpret_cast<void*>(&RecordFindFirstFileW)},
    {"FindNextFileW", reinterpret_cast<void*>(&RecordFindNextFileW)},
    {"GetFileAttributesW", reinterpret_cast<void*>(&RecordGetFileAttributesW)},
    {"GetFileAttributesExW", reinterpret_cast<void*>(&RecordGetFileAttributesExW)},
    {"GetDriveTypeW", reinterpret_cast<void*>(&RecordGetDriveTypeW)},
    {"GetShortPathNameA", reinterpret_cast<void*>(&RecordGetShortPathNameA)},
    {"GetShortPathNameW", reinterpret_cast<void*>(&RecordGetShortPathNameW)},
    {"DeleteFileW", reinterpret_cast<void*>(&RecordDeleteFileW)},
    {"CreateDirectoryW", reinterpret_cast<void*>(&RecordCreateDirectoryW)},
    {"FindFirstChangeNotificationW", reinterpret_cast<void*>(&RecordFindFirstChangeNotificationW)},
};

// The match is exact and case-sensitive; null means the import is to be left alone.
const TRecorder* RecorderOf(const char* function) {
    for (const TRecorder& recorder : Recorders) {
        if (std::strcmp(recorder.Function, function) == 0) return &recorder;
    }
    return nullptr;
}

bool Write(void** entry, void* value) {
    DWORD protection = 0;
    // The import table may sit on a read-only page, so the slot is made writable for the one store
    // and its former protection is then restored.
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return false;
    *entry = value;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    return true;
}

}  // namespace

TDiskCallRecorder::TDiskCallRecorder(HMODULE module) {
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        problem_ = "no module";
        return;
    }
    // Offsets in the headers are relative to the module's load address, so each is added to base.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        problem_ = "the module has no import table";
        return;
    }
    // A descriptor whose Name is zero ends the array.
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); import->Name;
         ++import) {
        // Compared without regard to case, because linkers may write the name as "KERNEL32.dll".
        if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "kernel32.dll") != 0) continue;
        // The loader overwrites FirstThunk with function addresses, so the names can be found only
        // through OriginalFirstThunk.
        if (!import->OriginalFirstThunk) {
            problem_ = "the module's kernel32 imports carry no names";
            return;
        }
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* entries = reinterpret_cast<void**>(base + import->FirstThunk);
        // The two arrays run in step: the third name belongs to the third address. A zero entry
        // ends them.
        for (; names->u1.AddressOfData; ++names, ++entries) {
            // An import by ordinal has no name to look up.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const TRecorder* recorder = RecorderOf(reinterpret_cast<const char*>(byName->Name));
            if (!recorder) continue;
            void* original = *entries;
            // Only slots that were really changed are remembered, so the destructor restores
            // exactly those.
            if (Write(entries, recorder->Address)) hooked_.push_back({entries, original});
        }
    }
    // A manual-reset event: once set, it stays signalled until Clear resets it.
    offThreadCall = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (hooked_.empty()) problem_ = "the module imports none of the file functions";
}

TDiskCallRecorder::~TDiskCallRecorder() {
    // The original addresses go back first, so calls through these slots from then on go straight
    // to the kernel while the shared state is torn down.
    for (const TSlot& slot : hooked_) Write(slot.Entry, slot.Original);
    AcquireSRWLockExclusive(&callsLock);
    calls.clear();
    watchedThread = 0;
    if (offThreadCall) CloseHandle(offThreadCall);
    offThreadCall = nullptr;
    ReleaseSRWLockExclusive(&callsLock);
}

// Returns a snapshot, so the caller can go through it while the module keeps adding calls.
std::vector<TDiskCall> TDiskCallRecorder::Calls() const {
    AcquireSRWLockShared(&callsLock);
    std::vector<TDiskCall> copy = calls;
    ReleaseSRWLockShared(&callsLock);
    return copy;
}

// Also stops watching and resets the event, so that earlier calls cannot satisfy the next wait.
void TDiskCallRecorder::Clear() {
    AcquireSRWLockExclusive(&callsLock);
    calls.clear();
    watchedThread = 0;
    if (offThreadCall) ResetEvent(offThreadCall);
    ReleaseSRWLockExclusive(&callsLock);
}

// Setting the watched thread and looking through past calls happen under one lock, so no call
// slips between them. If thread 10 is watched and thread 12 has already made a call, the wait
// returns at once; otherwise Record sets the event later. The thread stays watched after a
// timeout, until Clear.
bool TDiskCallRecorder::WaitForCallOffThread(DWORD thread, DWORD timeoutMs) const {
    AcquireSRWLockExclusive(&callsLock);
    watchedThread = thread;
    for (const TDiskCall& call : calls) {
        if (call.Thread != thread && offThreadCall) SetEvent(offThreadCall);
    }
    const HANDLE event = offThreadCall;
    ReleaseSRWLockExclusive(&callsLock);
    // The wait happens after the lock is released, because Record needs the lock to add a call and
    // signal.
    return event && WaitForSingleObject(event, timeoutMs) == WAIT_OBJECT_0;
}

// Works on the list passed in, which hides the shared one of the same name, so no lock is needed.
// A call without a path reads like "  ReadFile on thread 0x1a4, error mode 0x1".
std::string Describe(const std::vector<TDiskCall>& calls) {
    std::string text;
    for (const TDiskCall& call : calls) {
        char line[128];
        std::snprintf(line, sizeof line, " on thread 0x%lx, error mode 0x%x\n", static_cast<unsigned long>(call.Thread),
                      call.ErrorMode);
        text += std::string("  ") + call.Function + (call.Path.empty() ? "" : " " + Utf8(call.Path)) + line;
    }
    return text;
}

}  // namespace jex::test
