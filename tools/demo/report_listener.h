#pragma once
// The session's end of the report channel: a message-only window on the session thread.
#include <windows.h>

#include <optional>

#include "demo_protocol.h"

namespace jex::demo {

class TReportListener {
public:
    TReportListener();
    ~TReportListener();
    TReportListener(const TReportListener&) = delete;
    TReportListener& operator=(const TReportListener&) = delete;

    HWND window() const noexcept { return window_; }
    // Dispatches this thread's messages until a report arrives or the time is up.
    std::optional<TReport> Wait(DWORD timeoutMs);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::optional<TReport> received_;
};

// Dispatches this thread's messages for about this long.
void PumpFor(DWORD milliseconds);

}  // namespace jex::demo
