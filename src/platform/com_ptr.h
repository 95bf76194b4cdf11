#pragma once
// A no-throw owning COM interface pointer.
#include <objbase.h>
#include <utility>

namespace jex {

template <typename T>
class com_ptr {
public:
    com_ptr() noexcept = default;
    com_ptr(std::nullptr_t) noexcept {}
    com_ptr(const com_ptr& other) noexcept : ptr_(other.ptr_) { add_ref(); }
    com_ptr(com_ptr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    com_ptr& operator=(com_ptr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~com_ptr() { reset(); }

    // Takes over a reference that the caller already owns.
    static com_ptr attach(T* raw) noexcept {
        com_ptr result;
        result.ptr_ = raw;
        return result;
    }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    void reset() noexcept {
        if (T* old = std::exchange(ptr_, nullptr)) old->Release();
    }
    [[nodiscard]] T* detach() noexcept { return std::exchange(ptr_, nullptr); }

    // Releases the current pointer, then hands out the address for an out-parameter.
    T** put() noexcept {
        reset();
        return &ptr_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    template <typename U>
    HRESULT query_to(REFIID iid, com_ptr<U>& target) const noexcept {
        if (!ptr_) return E_POINTER;
        return ptr_->QueryInterface(iid, target.put_void());
    }

private:
    void add_ref() noexcept {
        if (ptr_) ptr_->AddRef();
    }
    T* ptr_ = nullptr;
};

}  // namespace jex
