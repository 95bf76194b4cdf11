#include "platform/class_factory.h"

#include "platform/com_server.h"

namespace jex {

IFACEMETHODIMP TClassFactory::QueryInterface(REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

IFACEMETHODIMP_(ULONG) TClassFactory::AddRef() noexcept {
    com_server::FactoryReferenced();
    return InterlockedIncrement(&references_);
}

IFACEMETHODIMP_(ULONG) TClassFactory::Release() noexcept {
    com_server::FactoryUnreferenced();
    return InterlockedDecrement(&references_);
}

IFACEMETHODIMP TClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    TComObject* object = CreateObject(outer);
    if (!object) return E_OUTOFMEMORY;
    // The extra reference makes a failed QueryInterface destroy the object exactly once.
    IUnknown* inner = object->InnerUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, ppv);
    inner->Release();
    return hr;
}

IFACEMETHODIMP TClassFactory::LockServer(BOOL lock) noexcept {
    const HRESULT hr = CoLockObjectExternal(static_cast<IClassFactory*>(this), lock, TRUE);
    if (lock)
        com_server::ObjectCreated();
    else
        com_server::ObjectDestroyed();
    return hr;
}

}  // namespace jex
