#include "platform/com_object.h"

#include "platform/com_server.h"

namespace jex {

TComObject::TComObject(IUnknown* outer) noexcept : inner_(*this), controlling_(outer ? outer : &inner_) {
    com_server::ObjectCreated();
}

TComObject::~TComObject() { com_server::ObjectDestroyed(); }

IFACEMETHODIMP TComObject::TInner::QueryInterface(REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : owner_.FindInterface(iid);
    if (!*ppv) return E_NOINTERFACE;
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

IFACEMETHODIMP_(ULONG) TComObject::TInner::AddRef() noexcept { return InterlockedIncrement(&owner_.references_); }

IFACEMETHODIMP_(ULONG) TComObject::TInner::Release() noexcept {
    const LONG remaining = InterlockedDecrement(&owner_.references_);
    if (remaining == 0) delete &owner_;
    return remaining;
}

}  // namespace jex
