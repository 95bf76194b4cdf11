#pragma once
// COM object base: one reference count, one identity, aggregation through an outer unknown,
// and the module's object count.
#include <windows.h>
#include <unknwn.h>

namespace jex {

class TComObject {
public:
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    // The non-delegating unknown: what an aggregating outer object holds.
    IUnknown* InnerUnknown() noexcept { return &inner_; }

protected:
    explicit TComObject(IUnknown* outer) noexcept;
    virtual ~TComObject();

    // The interface pointer for iid (no AddRef), or nullptr when the object lacks it.
    virtual void* FindInterface(REFIID iid) noexcept = 0;

    HRESULT ControllingQueryInterface(REFIID iid, void** ppv) noexcept { return controlling_->QueryInterface(iid, ppv); }
    ULONG ControllingAddRef() noexcept { return controlling_->AddRef(); }
    ULONG ControllingRelease() noexcept { return controlling_->Release(); }

private:
    class TInner final : public IUnknown {
    public:
        explicit TInner(TComObject& owner) noexcept : owner_(owner) {}
        IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override;
        IFACEMETHODIMP_(ULONG) AddRef() noexcept override;
        IFACEMETHODIMP_(ULONG) Release() noexcept override;

    private:
        TComObject& owner_;
    };

    TInner inner_;
    IUnknown* controlling_;
    LONG references_ = 0;
};

// Gives every interface of the object the delegating IUnknown methods.
template <typename... Interfaces>
class TComObjectOf : public TComObject, public Interfaces... {
public:
    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override { return ControllingQueryInterface(iid, ppv); }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return ControllingAddRef(); }
    IFACEMETHODIMP_(ULONG) Release() noexcept override { return ControllingRelease(); }

protected:
    using TComObject::TComObject;
};

}  // namespace jex
