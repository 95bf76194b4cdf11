#pragma once
#include "platform/class_factory.h"

namespace jex {

// The factory of Windows 11's own menu command. Only the sparse package names its class, so
// the module's registration writes nothing for it.
class TExplorerCommandFactory final : public TClassFactory {
public:
    TExplorerCommandFactory() noexcept;

protected:
    TComObject* CreateObject(IUnknown* outer) noexcept override;
};

// The one factory of the module, from start-up to shutdown; nullptr outside that span.
TExplorerCommandFactory* ExplorerCommandFactory() noexcept;
void CreateExplorerCommandFactory();
void DestroyExplorerCommandFactory() noexcept;

}  // namespace jex
