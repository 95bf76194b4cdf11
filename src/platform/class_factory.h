#pragma once
// Class factory base. The factory lives from start-up to shutdown; its references only
// feed the unload check.
#include <windows.h>
#include <unknwn.h>

#include "platform/com_object.h"

namespace jex {

class TClassFactory : public IClassFactory {
public:
    explicit TClassFactory(const CLSID& classId) noexcept : classId_(classId) {}
    virtual ~TClassFactory() = default;
    TClassFactory(const TClassFactory&) = delete;
    TClassFactory& operator=(const TClassFactory&) = delete;

    const CLSID& ClassId() const noexcept { return classId_; }

    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override;
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override;
    IFACEMETHODIMP_(ULONG) Release() noexcept override;
    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept override;
    IFACEMETHODIMP LockServer(BOOL lock) noexcept override;

protected:
    // A new object with no references yet, or nullptr when out of memory.
    virtual TComObject* CreateObject(IUnknown* outer) noexcept = 0;

private:
    CLSID classId_;
    LONG references_ = 0;
};

}  // namespace jex
