#pragma once
// IUnknown for the COM objects of the tools and the tests, which stand in for the system's or a
// host's: one reference count, the creator's reference to start with, the interfaces that
// Derived::Find names, and IUnknown the first interface's. Unlike the module's TComObject, they
// never count as objects of the module.
#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace jex::tools {

template <typename Derived, typename First, typename... Others>
class TUnknownOf : public First, public Others... {
public:
    TUnknownOf(const TUnknownOf&) = delete;
    TUnknownOf& operator=(const TUnknownOf&) = delete;

    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override {
        Self().OnCall();
        if (!ppv) return E_POINTER;
        *ppv = IsEqualIID(iid, IID_IUnknown) ? static_cast<First*>(this) : Self().Find(iid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override {
        Self().OnCall();
        return static_cast<ULONG>(++references_);
    }
    IFACEMETHODIMP_(ULONG) Release() noexcept override {
        Self().OnCall();
        const LONG left = --references_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    ULONG references() const noexcept { return static_cast<ULONG>(references_.load()); }

protected:
    TUnknownOf() noexcept = default;
    virtual ~TUnknownOf() = default;

    // Runs at every call of IUnknown; an object that watches who calls it hides it with its own.
    void OnCall() const noexcept {}

private:
    Derived& Self() noexcept { return static_cast<Derived&>(*this); }

    std::atomic<LONG> references_{1};
};

}  // namespace jex::tools
