#pragma once
// Work on worker threads that its caller waits for only until a deadline: a share that does not
// answer, a file that must be downloaded before it can be read. The work's state is shared by
// the caller and its workers and freed by the last of them to let go, so a worker that outlives
// the wait never writes into memory the caller has left.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex {

// What a worker asks besides files: the shell's objects need a COM apartment of the thread's
// own and the stack the process gives its threads.
enum class TLateWorkThreads { FilesOnly, ShellObjects };

class TLateWork {
public:
    TLateWork(const TLateWork&) = delete;
    TLateWork& operator=(const TLateWork&) = delete;

    // Starts Run(part) for every part below parts, each on a worker thread of its own; a part
    // whose thread could not be made does not run. Called once; how many parts were started.
    size_t Start(size_t parts) noexcept;
    // Waits until every part started has returned, or the tick count (GetTickCount64) reaches
    // until. Called once, after Start.
    void WaitUntil(ULONGLONG until) noexcept;
    // Whether part was started, and whether Run(part) had returned by the time of asking.
    bool Started(size_t part) const noexcept;
    bool Finished(size_t part) const noexcept;

    void Hold() noexcept { ++references_; }
    void Release() noexcept {
        if (--references_ == 0) delete this;
    }
    struct TReleaser {
        void operator()(TLateWork* work) const noexcept { work->Release(); }
    };

protected:
    explicit TLateWork(TLateWorkThreads threads = TLateWorkThreads::FilesOnly) noexcept : threads_(threads) {}
    virtual ~TLateWork() = default;

private:
    // On a worker thread; must not throw.
    virtual void Run(size_t part) noexcept = 0;

    struct TPart {
        TLateWork* Owner;
        size_t Index;
        bool Started = false;
        std::atomic<bool> Finished{false};
    };
    static DWORD WINAPI RunPart(void* parameter);
    bool StartPart(TPart& part) noexcept;
    void Done() noexcept;

    const TLateWorkThreads threads_;
    std::atomic<LONG> references_{1};
    // The caller's own hold and one for each running worker.
    std::atomic<LONG> pending_{1};
    unique_handle allDone_;
    // Made before the first worker starts and never resized after.
    std::unique_ptr<TPart[]> parts_;
    size_t partCount_ = 0;

};

// The caller's hold on its work: released when it goes out of scope. Make with
// late_work_ptr<T>(new T(...)).
template <typename Work>
using late_work_ptr = std::unique_ptr<Work, TLateWork::TReleaser>;

// The keys of late work still running, so that a caller does not start the same work again
// while an earlier one has not come back (a share or a download that never answers would
// otherwise take one more thread at every menu).
class TKeysInFlight {
public:
    // False when key is in flight already (or cannot be held); otherwise it is from now on.
    bool Enter(const std::wstring& key) noexcept;
    void Leave(const std::wstring& key) noexcept;

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<std::wstring> keys_;
};

}  // namespace jex
