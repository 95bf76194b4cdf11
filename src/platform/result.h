#pragma once
// HRESULTs that carry the cause of a failure up to the module's exports: early returns that
// pass a failure on, the HRESULT of a failed Win32 call, and the boundary that turns an
// exception into an HRESULT.
#include <windows.h>

#include <new>

namespace jex {

// The HRESULT of the Win32 call that just failed; E_FAIL when it set no last error.
inline HRESULT LastErrorResult() noexcept {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// Runs call, which returns an HRESULT, where no exception may pass.
template <typename Call>
HRESULT NoThrowCall(Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace jex

// Returns a failed HRESULT from the enclosing function.
#define RETURN_IF_FAILED(expression)                       \
    do {                                                   \
        const HRESULT failedResult_ = (expression);        \
        if (FAILED(failedResult_)) return failedResult_;   \
    } while (false)

// Returns a Win32 or registry status other than ERROR_SUCCESS as its HRESULT.
#define RETURN_IF_WIN32_ERROR(expression)                                            \
    do {                                                                             \
        const LSTATUS win32Status_ = (expression);                                   \
        if (win32Status_ != ERROR_SUCCESS) return HRESULT_FROM_WIN32(win32Status_);  \
    } while (false)
