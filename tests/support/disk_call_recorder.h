#pragma once
// The module's own calls into the file system, seen where they leave it: its import table's
// entries for the kernel's file functions point at recorders, which note the calling thread
// and its error mode and then call the kernel.
#include <windows.h>

#include <string>
#include <vector>

namespace jex::test {

struct TDiskCall {
    const char* Function;
    // The path it was given; empty for a call on an open handle.
    std::wstring Path;
    DWORD Thread;
    UINT ErrorMode;
};

class TDiskCallRecorder {
public:
    // One recorder at a time, over a loaded module; the table is put back when it goes.
    explicit TDiskCallRecorder(HMODULE module);
    ~TDiskCallRecorder();
    TDiskCallRecorder(const TDiskCallRecorder&) = delete;
    TDiskCallRecorder& operator=(const TDiskCallRecorder&) = delete;

    // How many of the module's imports were redirected; what could not be, when none was.
    size_t hooked() const noexcept { return hooked_.size(); }
    const std::string& problem() const noexcept { return problem_; }

    std::vector<TDiskCall> Calls() const;
    void Clear();
    // Waits until a call from a thread other than `thread` has been recorded; false when
    // none came within timeoutMs.
    bool WaitForCallOffThread(DWORD thread, DWORD timeoutMs) const;

private:
    struct TSlot {
        void** Entry;
        void* Original;
    };
    std::vector<TSlot> hooked_;
    std::string problem_;
};

// "GetFileAttributesW C:\x on thread 0x1c, error mode 0x8000", a line a call.
std::string Describe(const std::vector<TDiskCall>& calls);

}  // namespace jex::test
