/*
 * Receives reports in a message-only window and hands them to the session. The constructor
 * publishes the window's handle in the environment, so processes to be reported on must start
 * after it. Wait pumps messages on the thread that made the window; WindowProc runs inside that
 * pumping and leaves the parsed report in received_.
 */
#include "report_listener.h"

#include <string>
#include <utility>

namespace jex::demo {
namespace {

constexpr char ListenerClass[] = "JexDemoReportListener";

void PumpWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void PumpFor(DWORD milliseconds) {
    const DWORD deadline = GetTickCount() + milliseconds;
    for (;;) {
        PumpWaiting();
        // The signed difference stays right when the tick count wraps: deadline 5 at tick
        // 0xFFFFFFFB leaves 10 ms.
        const int left = static_cast<int>(deadline - GetTickCount());
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

TReportListener::TReportListener() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &TReportListener::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ListenerClass;
    RegisterClassA(&windowClass);
    // WM_NCCREATE carries this pointer to WindowProc, which stores it in the window for later
    // messages.
    window_ = CreateWindowExA(0, ListenerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, this);
    SetEnvironmentVariableA(ListenerVariable, std::to_string(reinterpret_cast<UINT_PTR>(window_)).c_str());
}

TReportListener::~TReportListener() {
    SetEnvironmentVariableA(ListenerVariable, nullptr);
    if (window_) DestroyWindow(window_);
}

std::optional<TReport> TReportListener::Wait(DWORD timeoutMs) {
    // Drops a report that came in before this call, so that it isn't taken for the awaited one.
    received_.reset();
    const DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
        PumpWaiting();
        if (received_) return std::exchange(received_, std::nullopt);
        const int left = static_cast<int>(deadline - GetTickCount());
        if (left <= 0) return std::nullopt;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

LRESULT CALLBACK TReportListener::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_COPYDATA) {
        auto* self = reinterpret_cast<TReportListener*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (self && data && data->dwData == ReportCopyDataId && data->lpData && data->cbData > 0) {
            // Cuts the sender's terminating null. Parsing copies the text, which is valid only
            // during this message.
            self->received_ = ParseReport(std::string(static_cast<const char*>(data->lpData), data->cbData - 1));
            return TRUE;
        }
        return FALSE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace jex::demo
