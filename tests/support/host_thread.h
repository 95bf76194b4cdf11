#pragma once
// A thread that stands in for a shell host's user-interface thread: its own apartment and
// message loop, running the work it is handed one item at a time. The caller waits for each
// item with a watchdog, so a hang in the work is a failure of the test, not a hung test.
#include <windows.h>

#include <functional>
#include <memory>

namespace jex::test {

class THostThread {
public:
    THostThread();
    // Waits for the thread to end, unless an item overran its watchdog: then the thread is
    // left to the end of the process.
    ~THostThread();
    THostThread(const THostThread&) = delete;
    THostThread& operator=(const THostThread&) = delete;

    bool started() const noexcept { return thread_ != nullptr; }
    // Runs work on the thread; false when it has not finished within timeoutMs (it then keeps
    // running, and the thread takes no further work). Anything work touches must outlive it:
    // the module it calls is pinned by the caller, its results held by shared pointers.
    bool Run(std::function<void()> work, DWORD timeoutMs);

private:
    struct TItem;
    static DWORD WINAPI Main(void* parameter);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE ready_ = nullptr;
    bool overran_ = false;
};

// Keeps a loaded module in the process until it ends, so that a thread still inside it after
// a watchdog fired never runs unloaded code.
bool PinModule(HMODULE module);

}  // namespace jex::test
