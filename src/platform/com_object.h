#pragma once
// COM object base: one reference count, one identity, aggregation through an outer unknown,
// and the module's object count.
#include <windows.h>
#include <unknwn.h>

namespace jex {

class ComObject {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The non-delegating unknown: what an aggregating outer object holds.
    IUnknown* InnerUnknown() noexcept { return &inner_; }

protected:
    explicit ComObject(IUnknown* outer) noexcept;
    virtual ~ComObject();

    // The interface pointer for iid (no AddRef), or nullptr when the object lacks it.
    virtual void* FindInterface(REFIID iid) noexcept = 0;

    HRESULT ControllingQueryInterface(REFIID iid, void** ppv) noexcept { return controlling_->QueryInterface(iid, ppv); }
    ULONG ControllingAddRef() noexcept { return controlling_->AddRef(); }
    ULONG ControllingRelease() noexcept { return controlling_->Release(); }

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ComObject& owner) noexcept : owner_(owner) {}
        IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override;
        IFACEMETHODIMP_(ULONG) AddRef() noexcept override;
        IFACEMETHODIMP_(ULONG) Release() noexcept override;

    private:
        ComObject& owner_;
    };

    Inner inner_;
    IUnknown* controlling_;
    LONG references_ = 0;
};

// Gives every interface of the object the delegating IUnknown methods.
template <typename... Interfaces>
class ComObjectOf : public ComObject, public Interfaces... {
public:
    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override { return ControllingQueryInterface(iid, ppv); }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return ControllingAddRef(); }
    IFACEMETHODIMP_(ULONG) Release() noexcept override { return ControllingRelease(); }

protected:
    using ComObject::ComObject;
};

}  // namespace jex
