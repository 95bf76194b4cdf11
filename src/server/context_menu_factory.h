#pragma once
#include "platform/class_factory.h"

namespace jex {

// Machine: HKEY_CLASSES_ROOT and the approved value under HKEY_LOCAL_MACHINE (plain regsvr32).
// User: HKEY_CURRENT_USER\Software\Classes and the approved value under HKEY_CURRENT_USER,
// which needs no administrator rights (DllInstall with "user").
enum class TRegistrationScope { Machine, User };

class TContextMenuFactory final : public TClassFactory {
public:
    TContextMenuFactory() noexcept;
    // Writes (true) or removes (false) the registry entries; the cause of the write that failed.
    HRESULT UpdateRegistration(bool doRegister, TRegistrationScope scope) noexcept;

protected:
    TComObject* CreateObject(IUnknown* outer) noexcept override;
};

// The one factory of the module, from start-up to shutdown; nullptr outside that span.
TContextMenuFactory* ContextMenuFactory() noexcept;
void CreateContextMenuFactory();
void DestroyContextMenuFactory() noexcept;

}  // namespace jex
