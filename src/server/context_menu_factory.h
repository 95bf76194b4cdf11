#pragma once
#include "platform/class_factory.h"

namespace jex {

class TContextMenuFactory final : public ClassFactory {
public:
    TContextMenuFactory() noexcept;
    bool UpdateRegistration(bool doRegister) noexcept override;

protected:
    ComObject* CreateObject(IUnknown* outer) noexcept override;
};

// The one factory of the module, from start-up to shutdown; nullptr outside that span.
TContextMenuFactory* ContextMenuFactory() noexcept;
void CreateContextMenuFactory();
void DestroyContextMenuFactory() noexcept;

}  // namespace jex
