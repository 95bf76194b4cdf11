#include "platform/shared_work.h"

#include <windows.h>

#include <atomic>

#include "platform/critical_errors.h"

namespace jex {
namespace {

struct TSharedWork {
    void (*each)(void*, size_t);
    void* Context;
    size_t Count;
    std::atomic<size_t> Next{0};

    void Run() noexcept {
        for (size_t i; (i = Next++) < Count;) each(Context, i);
    }
};

VOID CALLBACK RunSharedWork(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK) {
    const TFailCriticalErrors noDiskBoxes;
    static_cast<TSharedWork*>(context)->Run();
}

}  // namespace

void ForEachShared(size_t count, TWorkSharing sharing, void (*each)(void*, size_t), void* context) noexcept {
    TSharedWork work{each, context, count};
    const bool shared = count >= sharing.SharedFrom && sharing.PoolHelpers > 0;
    PTP_WORK helpers = shared ? CreateThreadpoolWork(RunSharedWork, &work, nullptr) : nullptr;
    for (int k = 0; helpers && k < sharing.PoolHelpers; ++k) SubmitThreadpoolWork(helpers);
    work.Run();
    if (helpers) {
        // A helper that has not started by now would find nothing left: it is called off.
        WaitForThreadpoolWorkCallbacks(helpers, TRUE);
        CloseThreadpoolWork(helpers);
    }
}

}  // namespace jex
