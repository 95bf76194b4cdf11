#include "host_thread.h"

#include <objbase.h>

namespace jex::test {
namespace {

constexpr UINT RunItemMessage = WM_APP + 1;

}  // namespace

struct THostThread::TItem {
    std::function<void()> work;
    HANDLE Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~TItem() {
        if (Done) CloseHandle(Done);
    }
};

DWORD WINAPI THostThread::Main(void* parameter) {
    auto* self = static_cast<THostThread*>(parameter);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MSG message;
    // The queue exists once the thread has peeked at it; only then may items be posted.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(self->ready_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == RunItemMessage) {
            // The poster's reference, handed over with the message.
            std::shared_ptr<TItem> item(std::move(*reinterpret_cast<std::shared_ptr<TItem>*>(message.lParam)));
            delete reinterpret_cast<std::shared_ptr<TItem>*>(message.lParam);
            item->work();
            SetEvent(item->Done);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}

THostThread::THostThread() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return;
    thread_ = CreateThread(nullptr, 0, Main, this, 0, &threadId_);
    if (thread_) WaitForSingleObject(ready_, INFINITE);
}

THostThread::~THostThread() {
    if (thread_) {
        if (!overran_ && PostThreadMessageW(threadId_, WM_QUIT, 0, 0)) WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (ready_) CloseHandle(ready_);
}

bool THostThread::Run(std::function<void()> work, DWORD timeoutMs) {
    if (!thread_ || overran_) return false;
    auto item = std::make_shared<TItem>();
    if (!item->Done) return false;
    item->work = std::move(work);
    auto* posted = new std::shared_ptr<TItem>(item);
    if (!PostThreadMessageW(threadId_, RunItemMessage, 0, reinterpret_cast<LPARAM>(posted))) {
        delete posted;
        return false;
    }
    if (WaitForSingleObject(item->Done, timeoutMs) == WAIT_OBJECT_0) return true;
    overran_ = true;
    return false;
}

bool PinModule(HMODULE module) {
    HMODULE pinned = nullptr;
    return module && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                        reinterpret_cast<LPCWSTR>(module), &pinned);
}

}  // namespace jex::test
