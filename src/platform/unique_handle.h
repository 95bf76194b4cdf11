#pragma once
// One owning wrapper for every kind of Win32 handle; each kind is a small traits type.
#include <windows.h>
#include <utility>

namespace jex {

template <typename Traits>
class unique_any {
public:
    using pointer = typename Traits::pointer;

    unique_any() noexcept = default;
    explicit unique_any(pointer value) noexcept : value_(value) {}
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    pointer get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

    // The system or another owner takes the handle over.
    [[nodiscard]] pointer release() noexcept { return std::exchange(value_, Traits::invalid()); }

    void reset(pointer value = Traits::invalid()) noexcept {
        pointer old = std::exchange(value_, value);
        if (old != Traits::invalid()) Traits::close(old);
    }

    // Releases the current value, then hands out the address for an out-parameter.
    pointer* put() noexcept {
        reset();
        return &value_;
    }

private:
    pointer value_ = Traits::invalid();
};

template <typename T, auto Close>
struct null_handle_traits {
    using pointer = T;
    static constexpr pointer invalid() noexcept { return nullptr; }
    static void close(pointer value) noexcept { Close(value); }
};

struct file_handle_traits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer value) noexcept { CloseHandle(value); }
};

struct find_handle_traits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer value) noexcept { FindClose(value); }
};

struct change_notification_traits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer value) noexcept { FindCloseChangeNotification(value); }
};

using unique_hkey = unique_any<null_handle_traits<HKEY, RegCloseKey>>;
using unique_hmenu = unique_any<null_handle_traits<HMENU, DestroyMenu>>;
using unique_hbitmap = unique_any<null_handle_traits<HBITMAP, DeleteObject>>;
using unique_hrgn = unique_any<null_handle_traits<HRGN, DeleteObject>>;
using unique_hfont = unique_any<null_handle_traits<HFONT, DeleteObject>>;
using unique_hgdiobj = unique_any<null_handle_traits<HGDIOBJ, DeleteObject>>;
using unique_hdc = unique_any<null_handle_traits<HDC, DeleteDC>>;
using unique_hglobal = unique_any<null_handle_traits<HGLOBAL, GlobalFree>>;
using unique_handle = unique_any<null_handle_traits<HANDLE, CloseHandle>>;
using unique_hwnd = unique_any<null_handle_traits<HWND, DestroyWindow>>;
using unique_hmodule = unique_any<null_handle_traits<HMODULE, FreeLibrary>>;
using unique_file = unique_any<file_handle_traits>;
using unique_find = unique_any<find_handle_traits>;
using unique_change_notification = unique_any<change_notification_traits>;

// A storage medium a data object handed out; ReleaseStgMedium frees whatever it holds.
class unique_stg_medium {
public:
    unique_stg_medium() noexcept = default;
    unique_stg_medium(const unique_stg_medium&) = delete;
    unique_stg_medium& operator=(const unique_stg_medium&) = delete;
    ~unique_stg_medium() {
        if (medium_.tymed != TYMED_NULL) ReleaseStgMedium(&medium_);
    }
    STGMEDIUM* put() noexcept { return &medium_; }
    const STGMEDIUM& get() const noexcept { return medium_; }

private:
    STGMEDIUM medium_ = {};
};

// Puts the previous object back into a device context when it goes out of scope.
class select_object_guard {
public:
    select_object_guard(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    select_object_guard(const select_object_guard&) = delete;
    select_object_guard& operator=(const select_object_guard&) = delete;
    ~select_object_guard() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    bool selected() const noexcept { return previous_ && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace jex
